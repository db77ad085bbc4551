#pragma once

#include "components/RecordListModel.h"
#include "framework/async/AsyncReturn.h"
#include "views/ConfiguracaoTela.h"

// The design the network and language screens share: a list of choices from a loader of the
// application state, the current setting selected, and the chosen row stored when the user leaves.
// Inside the first-run wizard they store nothing and step forward to the help screen or back.
class ConfiguracaoLista : public ConfiguracaoTela {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of ConfiguracaoRede and ConfiguracaoIdioma")
    Q_PROPERTY(RecordListModel* listagem READ listagem CONSTANT)
    Q_PROPERTY(int listagemIndex READ listagemIndex NOTIFY listagemIndexChanged)
public:
    explicit ConfiguracaoLista(QObject* parent = nullptr);

    RecordListModel* listagem() { return &m_listagem; }
    int listagemIndex() const { return m_listagemIndex; }
    RecordPtr selecionado() const { return m_listagem.at(m_listagemIndex); }

    // A tap selects a row; nothing else happens until the user leaves or advances.
    Q_INVOKABLE void listagemTapped(int row);
    // "A" advances (bu_avancar), "V" goes back (the back control, the back key, a swipe).
    Q_INVOKABLE void executaPassos(const QString& passo);
    Q_INVOKABLE void bu_avancarClicked() { executaPassos(QStringLiteral("A")); }

signals:
    void listagemIndexChanged();

protected:
    // What tells the two screens apart.
    using Loader = void (*)(const AsyncReturn&);
    virtual Loader loader() const = 0;
    // The code field of a row ("cd_rede_produtora", "cd_idioma").
    virtual QString campoCodigo() const = 0;
    // The current setting in the application state.
    virtual QString configuracaoAtual() const = 0;
    // The row remembered in the application state for this run.
    virtual RecordPtr& lembrado() const = 0;
    // Writes the row's two store keys.
    virtual void gravaItem(const CatalogueRecord& item) const = 0;
    // The cached list has arrived; the screen may dress its rows.
    virtual void listaCarregada(RecordList&) {}
    virtual void selecaoAlterada() {}

    void onBuild() override;
    void voltar() override;
    bool consomeTeclaVoltar() const override { return true; }

private:
    void carregaLista();
    void listaRecebida(const AsyncEventPtr& event);
    void selecionaAtual();
    void avancar();
    void gravar();
    void setListagemIndex(int index);

    RecordListModel m_listagem;
    int m_listagemIndex = -1;
};
