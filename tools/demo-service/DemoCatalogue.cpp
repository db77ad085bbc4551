/*
 * Serves fixed tables of networks, producers, channels, media and languages, and keeps running
 * counts of accesses and viewers. The tables are built once, on first use, and never change, so
 * lookups read them without a lock and can hand out pointers into them. Programme guides are not
 * stored but computed from the clock and the channel code. The counters are the only changing
 * state: one mutex guards both maps, and channels and media share them, keyed by code. Times given
 * when recording presence and when counting viewers must come from the same clock.
 */
#include "DemoCatalogue.h"

#include <QTimeZone>

namespace {
constexpr qint64 SILENCE_MS = 3 * 60 * 1000;
constexpr int SLOT_MINUTES = 30;

// Returns a pointer into items, so the list must outlive the result; the static tables here do.
// The first match wins, which relies on codes being unique within a table.
template <typename T> const T* findBy(const QList<T>& items, QString T::*field, const QString& code) {
    for (const T& item : items)
        if (item.*field == code)
            return &item;
    return nullptr;
}

template <typename T> QList<T> whereProdutora(const QList<T>& items, const QString& cd_produtora) {
    QList<T> found;
    for (const T& item : items)
        if (item.cd_produtora == cd_produtora)
            found.append(item);
    return found;
}

// Base counts, so that the figures look like a service in use.
qint64 baseAccesses(const QString& code) {
    // Code 101 gives 3737 % 900 = 137, so 1137. Text that is not a number converts to 0 and gives
    // 1000.
    return 1000 + (code.toLongLong() * 37) % 900;
}

const QStringList PROGRAMAS{
    QStringLiteral("Jornal da Manhã"), QStringLiteral("Música ao Vivo"),    QStringLiteral("Documentário"),
    QStringLiteral("Esporte Total"),   QStringLiteral("Cozinha Fácil"),     QStringLiteral("Entrevista"),
    QStringLiteral("Cinema Clássico"), QStringLiteral("Notícias da Noite"),
};
} // namespace

const QList<DemoCatalogue::Rede>& DemoCatalogue::redes() {
    static const QList<Rede> list{
        {"1", "Rede Aurora de Televisão", "Aurora", "Produtoras de notícias e cultura.", "1001", "2001",
         "0x10243e", "0xf0f0f0"},
        {"2", "Rede Boreal", "Boreal", "Produtoras de música e esporte.", "1002", "", "", ""},
    };
    return list;
}

// Entries are filled by position, so their order must follow the struct's fields. Background
// numbers here start with 2 and logo numbers do not, which isPanoFundo relies on.
const QList<DemoCatalogue::Produtora>& DemoCatalogue::produtoras() {
    static const QList<Produtora> list{
        {"11", "TV Aurora Notícias", "Aurora Notícias", "Notícias ao vivo o dia inteiro.", "1011", "S",
         "2011", "0x1a2b3c", "0xffffff", "1"},
        {"12", "Canal Cultura Viva", "Cultura Viva", "Arte, música e documentários.", "1012", "N", "", "", "",
         "1"},
        {"13", "Boreal Esportes", "Boreal Esportes", "Esporte ao vivo para assinantes.", "1013", "S", "2013",
         "0x0b3d1f", "0xffe08a", "2"},
    };
    return list;
}

const QList<DemoCatalogue::Canal>& DemoCatalogue::canais() {
    static const QList<Canal> list{
        {"101", "Aurora Ao Vivo", "Notícias ao vivo (MP4)", "11", "3101", "S", "F", "V", PieceKind::Mp4, 800,
         "5001", false},
        {"102", "Aurora Aberto", "Canal aberto (FLV)", "11", "3102", "S", "A", "V", PieceKind::Flv, 800,
         "5002", false},
        {"103", "Cultura Viva TV", "Programação ao vivo (FLV)", "12", "3103", "S", "F", "V", PieceKind::Flv,
         800, "5003", false},
        {"104", "Rádio Cultura", "Somente áudio", "12", "3104", "S", "F", "A", PieceKind::Flv, 96, "5004",
         false},
        {"105", "Boreal Arena", "Limite de visualizações atingido", "13", "3105", "S", "F", "V",
         PieceKind::Mp4, 800, "5005", true},
    };
    return list;
}

// An entry that leaves out the last value gets looped = false; only the two-hour media set it.
const QList<DemoCatalogue::Midia>& DemoCatalogue::midias() {
    static const QList<Midia> list{
        {"201", "Reportagem Especial", "Mídia MP4, um formato", "11", "3201", PieceKind::Mp4, 1, false, 30},
        {"202", "Concerto de Verão", "Mídia FLV, dois formatos", "12", "3202", PieceKind::Flv, 2, false, 30},
        {"203", "Entrevista no Rádio", "Somente áudio", "13", "3203", PieceKind::Flv, 1, true, 30},
        {"204", "Maratona de Cinema", "Duas horas, MP4", "13", "3204", PieceKind::Mp4, 1, false, 7200, true},
        {"205", "Festival Completo", "Duas horas, FLV", "13", "3205", PieceKind::Flv, 1, false, 7200, true},
        {"206", "Travessia da Serra", "Cinco minutos, FLV, dois formatos", "13", "3206", PieceKind::Flv, 2,
         false, 300},
    };
    return list;
}

const QList<DemoCatalogue::Idioma>& DemoCatalogue::idiomas() {
    static const QList<Idioma> list{{"1", "Português"}, {"2", "English"}, {"3", "Español"}};
    return list;
}

const DemoCatalogue::Produtora* DemoCatalogue::produtora(const QString& code) {
    return findBy(produtoras(), &Produtora::cd_produtora, code);
}

const DemoCatalogue::Canal* DemoCatalogue::canal(const QString& code) {
    return findBy(canais(), &Canal::cd_canal, code);
}

const DemoCatalogue::Midia* DemoCatalogue::midia(const QString& code) {
    return findBy(midias(), &Midia::cd_midia, code);
}

QList<DemoCatalogue::Produtora> DemoCatalogue::produtorasDaRede(const QString& cd_rede) {
    QList<Produtora> found;
    for (const Produtora& p : produtoras())
        if (cd_rede.isEmpty() || p.cd_rede_produtora == cd_rede)
            found.append(p);
    return found;
}

// An empty code matches no producer and gives an empty list, unlike produtorasDaRede, where it
// means all.
QList<DemoCatalogue::Canal> DemoCatalogue::canaisDa(const QString& cd_produtora) {
    return whereProdutora(canais(), cd_produtora);
}

QList<DemoCatalogue::Midia> DemoCatalogue::midiasDa(const QString& cd_produtora) {
    return whereProdutora(midias(), cd_produtora);
}

QList<DemoCatalogue::Programa> DemoCatalogue::programacao(const QString& cd_canal, const QDateTime& now) {
    const qint64 slotSecs = SLOT_MINUTES * 60;
    // Rounds down to the current half hour, counted from the epoch: 3700 s gives slot 2, which
    // began at 3600 s.
    const qint64 slot = now.toSecsSinceEpoch() / slotSecs;
    const qint64 offset = cd_canal.toLongLong();
    QList<Programa> list;
    for (qint64 i = 0; i < 5; ++i) {
        const qint64 n = slot + i;
        // The title depends only on the slot and the channel, so repeated calls agree on what is
        // on. Channel 101 in slot 2 takes title 103 % 8 = 7, the last one, and slot 3 wraps to the
        // first.
        const QString name = PROGRAMAS.at(int((n + offset) % PROGRAMAS.size()));
        // Every third slot is marked live: for channel 101, slot 2 gives 103 % 3 = 1 and so "G",
        // while slot 4 gives 105 % 3 = 0 and so "V".
        list.append({name, QDateTime::fromSecsSinceEpoch(n * slotSecs), (n + offset) % 3 == 0 ? "V" : "G"});
    }
    return list;
}

bool DemoCatalogue::isPanoFundo(const QString& fileNumber) {
    return fileNumber.startsWith(QLatin1Char('2')) && fileNumber.size() == 4;
}

void DemoCatalogue::recordAccess(const QString& code) {
    std::lock_guard lock(m_mutex);
    m_accesses[code] += 1;
}

void DemoCatalogue::recordPresence(const QString& code, const QString& nr_maquina, bool finish,
                                   qint64 nowMs) {
    std::lock_guard lock(m_mutex);
    // A repeated report overwrites the machine's earlier time, so each machine counts once per
    // code; finishing for an unknown machine changes nothing.
    QHash<QString, qint64>& machines = m_presence[code];
    if (finish)
        machines.remove(nr_maquina);
    else
        machines.insert(nr_maquina, nowMs);
}

qint64 DemoCatalogue::totalAccesses(const QString& code) const {
    std::lock_guard lock(m_mutex);
    // The base is added on reading and never stored; a code without recorded accesses reports the
    // base alone.
    return baseAccesses(code) + m_accesses.value(code);
}

int DemoCatalogue::watchingNow(const QString& code, qint64 nowMs) const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    // Silent machines are skipped here, not removed. A report 179999 ms old still counts, one
    // 180000 ms old does not.
    for (qint64 last : m_presence.value(code))
        if (nowMs - last < SILENCE_MS)
            ++count;
    return count;
}
