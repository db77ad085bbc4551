#pragma once

#include "Brivane.h"
#include "communication/events/BackendResponse.h"
#include "components/RecordListModel.h"
#include "tv/player/ServerBackOff.h"
#include "views/ScreenController.h"

class Timer;

// The home screen: the favourite producers, the way to the search, the settings and the help, and the
// footer with the version and the user.
class MainView : public ScreenController {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainViewController)
    Q_PROPERTY(RecordListModel* listagem READ listagem CONSTANT)
    Q_PROPERTY(int listagemIndex READ listagemIndex NOTIFY listagemIndexChanged)
    Q_PROPERTY(bool lb_vazio READ lb_vazio NOTIFY lb_vazioChanged)
    Q_PROPERTY(bool lb_update READ lb_update NOTIFY lb_updateChanged)
    Q_PROPERTY(QString ab_rodape READ ab_rodape NOTIFY ab_rodapeChanged)
    Q_PROPERTY(bool bu_tentarNovamente READ bu_tentarNovamente NOTIFY bu_tentarNovamenteChanged)
public:
    static inline const QString NR_VERSAO_ASSISTENTE = QStringLiteral("1.0");
    static constexpr int kLinkWaitMs = 5000;
    // A favourites request that failed is sent again by itself while home is shown: first after
    // kRetryFirstMs, each further failure doubling the wait up to kRetryMaxMs; a success starts over.
    static constexpr qint64 kRetryFirstMs = 2000;
    static constexpr qint64 kRetryMaxMs = 60000;

    explicit MainView(QObject* parent = nullptr);

    RecordListModel* listagem() { return &m_listagem; }
    int listagemIndex() const { return m_listagemIndex; }
    bool lb_vazio() const { return m_vazio; }
    bool lb_update() const { return Brivane::atualizacaoDisponivel; }
    QString ab_rodape() const { return m_rodape; }
    // The favourites could not be loaded: the banner offers to ask again.
    bool bu_tentarNovamente() const { return m_falhou; }
    // The wait before the next automatic request, 0 when none is due.
    qint64 retryWaitMs() const { return m_retry.currentMs(); }

    // The footer: the footer name, a blank, the version, and " - " and the user when one is logged in.
    static QString rodape();

    Q_INVOKABLE void listagemTapped(int row);
    Q_INVOKABLE void bu_pesquisarClicked();
    Q_INVOKABLE void bu_configurarClicked();
    Q_INVOKABLE void bu_ajudaClicked();
    Q_INVOKABLE void bu_pesquisarExtraClicked();
    Q_INVOKABLE void siteClicked();
    Q_INVOKABLE void bu_tentarNovamenteClicked();

    // What home shows first: the wizard (or the access code of a domain "3" build) when it must run,
    // else nothing (home itself). A link being handled keeps home.
    static QString firstRunScreen();

signals:
    void listagemIndexChanged();
    void lb_vazioChanged();
    void lb_updateChanged();
    void ab_rodapeChanged();
    void bu_tentarNovamenteChanged();

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    bool pushFirstRunScreens();
    void showCachedList();
    void awaitLink();
    void loadFavoritos();
    static void hs_produtoras_result(const RecordListPtr& list, const BackendResponsePtr& response);
    void showFavoritos(const RecordListPtr& list, const BackendResponsePtr& response);
    void setListagemIndex(int index);
    void setVazio(bool vazio);
    void setUpdate(bool update);
    void setFalhou(bool falhou);
    void scheduleRetry();
    void retryDue();

    RecordListModel m_listagem;
    int m_listagemIndex = -1;
    bool m_vazio = false;
    QString m_rodape;
    bool m_falhou = false;
    ServerBackOff m_retry{kRetryFirstMs, kRetryMaxMs};
    Timer* m_retryTimer = nullptr;
};
