#include "views/ConfiguracaoLista.h"

#include "Brivane.h"
#include "framework/async/AsyncReturn.h"

#include <QPointer>

ConfiguracaoLista::ConfiguracaoLista(QObject* parent) : ConfiguracaoTela(parent) {}

void ConfiguracaoLista::onBuild() {
    carregaLista();
}

void ConfiguracaoLista::carregaLista() {
    setBusy(true);
    m_listagem.clear();
    setListagemIndex(-1);
    // A cached list answers inside the call; a loaded one may answer after the screen has gone.
    QPointer<ConfiguracaoLista> self(this);
    loader()(AsyncReturn([self](const AsyncEventPtr& event) {
        if (self)
            self->listaRecebida(event);
    }));
}

void ConfiguracaoLista::listaRecebida(const AsyncEventPtr& event) {
    setBusy(false);
    const RecordListPtr lista = event->success() ? event->data().value<RecordListPtr>() : nullptr;
    if (!lista) {
        falhaSemGravar(event->errorMessage());
        return;
    }
    listaCarregada(*lista);
    m_listagem.setList(lista);
    selecionaAtual();
}

// The first row; then the row remembered in this run, or else the last row holding the current setting.
void ConfiguracaoLista::selecionaAtual() {
    int index = m_listagem.count() > 0 ? 0 : -1;
    if (const RecordPtr& item = lembrado()) {
        const int lembradoIndex = m_listagem.indexOf(item);
        if (lembradoIndex >= 0)
            index = lembradoIndex;
    } else {
        const QString atual = configuracaoAtual();
        for (int row = 0; row < m_listagem.count(); ++row)
            if (m_listagem.at(row)->value(campoCodigo()) == atual)
                index = row;
    }
    setListagemIndex(index);
}

void ConfiguracaoLista::listagemTapped(int row) {
    if (m_listagem.at(row))
        setListagemIndex(row);
}

void ConfiguracaoLista::executaPassos(const QString& passo) {
    if (passo == QLatin1String("A"))
        avancar();
    else if (passo == QLatin1String("V"))
        voltar();
}

void ConfiguracaoLista::avancar() {
    if (!assistente()) {
        gravar();
        return;
    }
    // The wizard's last screen stores the remembered network; nothing is stored here.
    lembrado() = selecionado();
    stack()->push(QStringLiteral("Ajuda"));
}

void ConfiguracaoLista::voltar() {
    voltarGravando([this] { gravar(); });
}

// The save rule: with no row selected (the list still loading) the screen stays.
void ConfiguracaoLista::gravar() {
    const RecordPtr item = selecionado();
    if (!item)
        return;
    if (item->value(campoCodigo()) != configuracaoAtual()) {
        lembrado() = item;
        gravaItem(*item);
        Brivane::carregaConfiguracao();
        Brivane::recarregarFavoritos = true;
    }
    stack()->pop();
}

void ConfiguracaoLista::setListagemIndex(int index) {
    if (m_listagemIndex == index)
        return;
    m_listagemIndex = index;
    emit listagemIndexChanged();
    selecaoAlterada();
}
