#include "views/Player.h"

#include "Brivane.h"
#include "components/PlayerCanal.h"
#include "components/PlayerMidia.h"
#include "platform/device/Device.h"
#include "views/CoveredPlayer.h"
#include "views/PlayerKeys.h"

#include <memory>
#include <utility>

namespace {
// A viewing on this screen keeps the viewer's place in the medium for the next time.
PlayerMidia* newPlayerMidia() {
    auto* player = new PlayerMidia();
    player->setKeepsPosition(true);
    player->setRemembersAutomatic(true);
    return player;
}
} // namespace

bool Player::open() {
    return stack()->push(NAME, {}, ScreenStack::NoTransition);
}

Player::Player(QObject* parent) : ScreenController(parent) {}

QObject* Player::videoPlayer() const {
    return m_videoPlayer;
}

QString Player::lb_nome() const {
    const RecordPtr item = Brivane::canalMidiaSelecionado;
    return item ? item->value(QStringLiteral("descricao")) : QString();
}

// A page that goes while its entry is not kept covered takes its player along (the removal rule has
// normally done so already); one handed to its entry goes with the entry. No notifications here: the
// page is being destroyed.
Player::~Player() {
    stopWaitingForOrientation();
    if (m_videoPlayer && !m_handedOver) {
        killPlayer(m_videoPlayer);
        giveDisplayBack();
    } else if (m_displayTaken && !m_videoPlayer) {
        giveDisplayBack();
    }
}

void Player::onBuild() {
    m_depth = stack()->depth();
    takeUpFromEntry();
}

void Player::onActivate() {
    takeUpFromEntry(); // the same page again, when it outlived being covered
    const bool link = Brivane::argumentosBrowser && !Brivane::argumentosBrowser->isEmpty();
    if (link && m_telaDesativada) {
        m_telaDesativada = false;
        return;
    }
    if (!m_videoPlayer && m_telaDesativada) {
        // The player was killed while the screen was covered.
        stack()->pop();
        return;
    }
    if (!m_videoPlayer && !device()->phoneSized()) {
        carregaVideo(); // a desktop's window stays as the user has it
        return;
    }
    if (!m_videoPlayer) {
        if (m_waitOrientation)
            return;
        m_displayTaken = true;
        device()->setFullScreen(true);
        const QSize screen = device()->fullScreenSize();
        if (screen.height() > screen.width() && device()->orientation() != Device::RotatedRight) {
            m_waitOrientation = connect(device(), &Device::orientationChanged, this, [this] {
                stopWaitingForOrientation();
                carregaVideo();
            });
            emit rotatingChanged();
            device()->setOrientation(Device::RotatedRight);
        } else {
            carregaVideo();
        }
        return;
    }
    m_telaDesativada = false;
}

void Player::carregaVideo() {
    if (m_videoPlayer)
        return;
    const RecordPtr item = Brivane::canalMidiaSelecionado;
    if (!item) {
        showError(NOTHING_SELECTED);
        return;
    }
    stopPlayersKeptBelow();
    // An item without its reply element is started from its code alone.
    m_canal = !item->value(QStringLiteral("cd_canal")).isEmpty();
    PlayerBase* player = m_canal ? static_cast<PlayerBase*>(new PlayerCanal()) : newPlayerMidia();
    m_videoPlayer = player;
    emit videoPlayerChanged(); // on the screen before it starts: starting needs the display
    if (item->xml.isNull())
        player->tocaCodigo(item->value(player->codeAttribute()));
    else
        player->toca(item->xml);
}

// Removal is told apart from covering by the stack itself: an entry taken off is no longer on it when
// its page leaves the top, so the removal rule then runs before the screen counts as deactivated.
void Player::onDeactivate() {
    leaveDesktopFullScreen();
    const bool covered = entryCovered();
    if (covered)
        m_telaDesativada = true;
    onRemove();
    if (!covered)
        return;
    if (m_waitOrientation || (m_displayTaken && !m_videoPlayer)) {
        stopWaitingForOrientation();
        m_displayTaken = false;
        giveDisplayBack();
    }
    handToEntry();
}

// Audio-only content survives being covered; everything else goes.
void Player::onRemove() {
    const bool hasVideo = m_videoPlayer && m_videoPlayer->hasVideo();
    if ((m_videoPlayer || m_displayTaken) && (!m_telaDesativada || hasVideo))
        kill();
}

// Without a player it only gives back a display it took and made no player on (still turning, or
// nothing to play).
void Player::kill() {
    leaveDesktopFullScreen();
    stopWaitingForOrientation();
    const bool displayTaken = std::exchange(m_displayTaken, false);
    if (!m_videoPlayer) {
        if (displayTaken)
            giveDisplayBack();
        return;
    }
    PlayerBase* player = m_videoPlayer;
    killPlayer(player);
    m_videoPlayer = nullptr;
    if (std::exchange(m_handedOver, false))
        dropFromEntry(player);
    emit videoPlayerChanged();
    giveDisplayBack();
}

void Player::player_backClick() {
    if (active())
        stack()->pop();
}

bool Player::playerKey(int key, bool controlFocused) {
    if (!active())
        return false;
    Device* display = device();
    const PlayerKeys::Action action = PlayerKeys::actionOf(
        key, display->isBackKey(key), !display->phoneSized(), display->fullScreen(), controlFocused);
    if (PlayerKeys::movesFocus(action))
        return askFocus(action);
    if (!PlayerKeys::run(action, m_videoPlayer, display))
        return false;
    if (m_videoPlayer && PlayerKeys::actsOnPlayer(action))
        m_videoPlayer->userActivity();
    return true;
}

// The controls exist only with a player to show.
bool Player::askFocus(PlayerKeys::Action action) {
    if (action == PlayerKeys::Action::FocusPicture) {
        emit pictureFocusAsked();
        return true;
    }
    if (!m_videoPlayer)
        return false;
    emit controlsFocusAsked(action == PlayerKeys::Action::FocusControlsBackwards);
    return true;
}

void Player::toggleFullScreen() {
    if (active())
        PlayerKeys::run(
            PlayerKeys::actionOf(Qt::Key_F, false, !device()->phoneSized(), device()->fullScreen()),
            m_videoPlayer, device());
}

void Player::stopWaitingForOrientation() {
    if (!m_waitOrientation)
        return;
    disconnect(m_waitOrientation);
    m_waitOrientation = {};
    emit rotatingChanged();
}

bool Player::entryCovered() const {
    const QStringList names = stack()->names();
    return m_depth >= 1 && names.size() > m_depth && names.at(m_depth - 1) == NAME;
}

void Player::killPlayer(PlayerBase* player) {
    if (!player)
        return;
    player->kill();
    player->deleteLater();
}

// A desktop's full screen is the viewer's, for this screen only: the screens before and after it are
// shown in the window at its own size.
void Player::leaveDesktopFullScreen() {
    if (!device()->phoneSized())
        device()->setFullScreen(false);
}

void Player::giveDisplayBack() {
    Device* display = device();
    if (display->orientation() != Device::kDefaultOrientation)
        display->setDefaultOrientation();
    display->setFullScreen(false);
}

CoveredPlayer* Player::keptByEntry() const {
    return qobject_cast<CoveredPlayer*>(stack()->kept(entryIndex()));
}

// The entry keeps the player (null when it did not survive the covering) until its page is built again.
void Player::handToEntry() {
    stack()->keep(entryIndex(), new CoveredPlayer(m_videoPlayer, m_canal));
    m_handedOver = true;
}

// The page of an entry that comes back to the top takes up what the entry kept while covered.
void Player::takeUpFromEntry() {
    if (!keptByEntry())
        return;
    const std::unique_ptr<QObject> kept(stack()->takeKept(entryIndex()));
    auto* covered = static_cast<CoveredPlayer*>(kept.get());
    m_handedOver = false;
    PlayerBase* player = covered->takePlayer();
    m_canal = covered->canal();
    m_telaDesativada = true;
    if (m_videoPlayer == player)
        return;
    m_videoPlayer = player;
    emit videoPlayerChanged();
}

// A killed player is no longer the entry's to keep; nor is the covering it stood for.
void Player::dropFromEntry(PlayerBase* player) {
    CoveredPlayer* covered = keptByEntry();
    if (!covered || covered->player() != player)
        return;
    covered->takePlayer();
    delete stack()->takeKept(entryIndex());
}

// One player at a time: one kept by a covered entry further down gives way.
void Player::stopPlayersKeptBelow() {
    for (qsizetype index = 0; index < entryIndex(); ++index)
        if (auto* covered = qobject_cast<CoveredPlayer*>(stack()->kept(index)))
            covered->stopPlayer();
}
