/*
 * Searches producers by text and keeps the results in Brivane::arr_pesquisa, from which onBuild()
 * restores the list and its selected row. Typed and automatic searches both go through
 * hs_produtoras_send(), which installs a fresh empty list that hs_produtoras_result() fills when
 * the reply comes. Tapping a row records the producer as selected and opens CanalMidia.
 */
#include "views/Pesquisa.h"

#include "Brivane.h"
#include "communication/Conteudo.h"
#include "platform/device/Device.h"

Pesquisa::Pesquisa(QObject* parent) : ScreenController(parent) {}

void Pesquisa::setTi_pesquisar(const QString& text) {
    if (m_texto == text)
        return;
    m_texto = text;
    emit ti_pesquisarChanged();
}

bool Pesquisa::autoSearch() const {
    return screenData().value(QStringLiteral("autoSearch")).toBool();
}

void Pesquisa::onBuild() {
    if (!Brivane::arr_pesquisa)
        return;
    m_listagem.setList(Brivane::arr_pesquisa);
    setListagemIndex(rowOf(m_listagem, Brivane::itemSelecionadoPesquisa));
}

void Pesquisa::onActivate() {
    // The automatic search is sent on each activation, even when onBuild() has just restored a
    // list.
    if (autoSearch()) {
        hideError();
        hs_produtoras_send(AUTO_SEARCH_TEXT);
        return;
    }
    // Restored rows leave the field without focus, so the keyboard does not come up over them.
    if (m_listagem.count() == 0)
        emit focusField();
}

void Pesquisa::bu_pesquisarClicked() {
    // Blanks are searched as typed; only the empty text is refused.
    if (m_texto.isEmpty()) {
        refuseEmptyText();
        return;
    }
    hideError();
    hs_produtoras_send(m_texto);
}

void Pesquisa::refuseEmptyText() {
    showError(QStringLiteral("Informe texto para pesquisa!"));
    // The cache is emptied along with the view, so a rebuilt screen does not bring the old results
    // back.
    Brivane::arr_pesquisa = std::make_shared<RecordList>();
    m_listagem.setList(Brivane::arr_pesquisa);
    setListagemIndex(-1);
    emit focusField();
}

void Pesquisa::hs_produtoras_send(const QString& descricao) {
    setBusy(true);
    // The cache and the callback share this list, so filling it on the reply fills the cache as
    // well; a failed search leaves it empty.
    auto list = std::make_shared<RecordList>();
    Brivane::arr_pesquisa = list;
    m_listagem.clear();
    setListagemIndex(-1);
    Conteudo::selectFiltroProdutora(
        descricao, [this, list](const BackendResponsePtr& response) { hs_produtoras_result(list, response); },
        this);
}

void Pesquisa::hs_produtoras_result(const RecordListPtr& list, const BackendResponsePtr& response) {
    setBusy(false);
    if (!response->success()) {
        showError(response->errorMessage());
        return;
    }
    appendProdutoras(response->body().firstChildElement(QStringLiteral("lista_produtora")), *list);
    if (list->isEmpty()) {
        showNotice(QStringLiteral("Produtora não encontrada."));
        return;
    }
    m_listagem.setList(list);
}

void Pesquisa::listagemTapped(int row) {
    const RecordPtr record = m_listagem.at(row);
    if (!record)
        return;
    setListagemIndex(row);
    Brivane::itemSelecionadoPesquisa = record;
    Brivane::produtoraSelecionada = record;
    stack()->push(QStringLiteral("CanalMidia"));
}

bool Pesquisa::keyboardShowing() const {
    return device()->keyboardHeight() > 0;
}

void Pesquisa::voltarClicked() {
    if (keyboardShowing())
        emit clearFieldFocus();
    else
        stack()->pop();
}

void Pesquisa::onSwipeRight() {
    // Unlike voltarClicked(), a swipe with the keyboard up does nothing, not even close the
    // keyboard.
    if (!keyboardShowing())
        stack()->pop();
}

void Pesquisa::setListagemIndex(int index) {
    if (m_listagemIndex == index)
        return;
    m_listagemIndex = index;
    emit listagemIndexChanged();
}
