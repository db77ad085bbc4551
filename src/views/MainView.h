#pragma once

#include "Brivane.h"
#include "communication/events/BackendResponse.h"
#include "components/RecordListModel.h"
#include "views/ScreenController.h"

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
public:
    static inline const QString NR_VERSAO_ASSISTENTE = QStringLiteral("1.0");
    static constexpr int kLinkWaitMs = 5000;

    explicit MainView(QObject* parent = nullptr);

    RecordListModel* listagem() { return &m_listagem; }
    int listagemIndex() const { return m_listagemIndex; }
    bool lb_vazio() const { return m_vazio; }
    bool lb_update() const { return Brivane::atualizacaoDisponivel; }
    QString ab_rodape() const { return m_rodape; }

    // The footer: the footer name, a blank, the version, and " - " and the user when one is logged in.
    static QString rodape();

    Q_INVOKABLE void listagemTapped(int row);
    Q_INVOKABLE void bu_pesquisarClicked();
    Q_INVOKABLE void bu_configurarClicked();
    Q_INVOKABLE void bu_ajudaClicked();
    Q_INVOKABLE void bu_pesquisarExtraClicked();
    Q_INVOKABLE void siteClicked();

signals:
    void listagemIndexChanged();
    void lb_vazioChanged();
    void lb_updateChanged();
    void ab_rodapeChanged();

protected:
    void onActivate() override;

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

    RecordListModel m_listagem;
    int m_listagemIndex = -1;
    bool m_vazio = false;
    QString m_rodape;
};
