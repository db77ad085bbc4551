// The catalogue loaders of Brivane: the access code's producer, the languages and the networks.
#include "Brivane.h"

#include "communication/Conteudo.h"
#include "framework/async/AsyncReturn.h"
#include "util/Favoritos.h"

namespace {
// Takes only direct children named "item", in document order. A null element has no children, so a
// reply that lacks the list gives an empty result and callers need no check of their own.
QList<QDomElement> itemsOf(const QDomElement& list) {
    QList<QDomElement> items;
    for (QDomElement item = list.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        items.append(item);
    return items;
}

// The stored favourites with code appended unless they hold it already.
void addFavorito(const QString& code) {
    // A code already in the list returns before grava, so a repeated access neither duplicates the
    // favourite nor rewrites the store.
    QStringList favoritos = Favoritos::lista();
    if (favoritos.contains(code))
        return;
    favoritos.append(code);
    Favoritos::grava(favoritos);
}

// Builds the network row that stands for no particular network, marked by its empty
// cd_rede_produtora. Its texts depend on cd_dominio being set and not empty at the moment of
// building. They then stay in the cached list, so a later change of cd_dominio does not alter
// them.
RecordPtr redeSintetica() {
    const bool dominio = Brivane::cd_dominio && !Brivane::cd_dominio->isEmpty();
    auto row = std::make_shared<CatalogueRecord>();
    row->set(QStringLiteral("cd_rede_produtora"), QString());
    row->icone = ImageSource::fromText(ImageSource::kNoImage);
    row->set(QStringLiteral("descricao"),
             dominio ? QStringLiteral("(Todas as Redes)") : QStringLiteral("(Nenhuma Rede)"));
    row->set(QStringLiteral("texto_lista"), dominio
                                                ? QStringLiteral("Acessar todas as redes abaixo")
                                                : QStringLiteral("Acessar todas as produtoras cadastradas"));
    row->set(QStringLiteral("texto_resumo"),
             dominio
                 ? QStringLiteral("O app será configurado com acesso a todas as redes disponíveis.")
                 : QStringLiteral("O app será configurado com acesso a todas as produtoras registradas."));
    return row;
}

// A cached list: answered from the cache when it is set, else loaded, kept and answered; a failure
// leaves the cache empty so that the next call asks again.
void carregaLista(RecordListPtr& cache, const AsyncReturn& answer,
                  BackendCall* (*send)(Conteudo::Done, QObject*),
                  std::function<RecordListPtr(const QDomElement& body)> build) {
    // Tests the pointer, not the list's size: a loaded list without rows still counts as cached.
    // On this path the answer is given before the function returns, so callers must be ready for
    // it at once.
    if (cache) {
        answer.result(QVariant::fromValue(cache));
        return;
    }
    // The callback holds the cache by reference and may run after this function has returned, so
    // the caller must pass a variable that outlives the call, as the static members of Brivane do.
    send(
        [&cache, answer, build = std::move(build)](const BackendResponsePtr& response) {
            if (!response->success()) {
                answer.fault(response);
                return;
            }
            // The cache is set before the answer, so whoever receives the result already finds the
            // list in Brivane.
            cache = build(response->body());
            answer.result(QVariant::fromValue(cache));
        },
        nullptr);
}
} // namespace

// Asks the backend on each call, with no cache in between. A failed reply leaves
// produtoraSelecionada and the favourites as they were.
void Brivane::carregaProdutora(const AsyncReturn& answer) {
    Conteudo::selectProdutoraAcessoTemporario(
        [answer](const BackendResponsePtr& response) {
            if (!response->success()) {
                answer.fault(response);
                return;
            }
            const QDomElement item = response->body()
                                         .firstChildElement(QStringLiteral("lista_produtora"))
                                         .firstChildElement(QStringLiteral("item"));
            // A missing lista_produtora also ends here, as the lookup on a null element is null
            // again. It counts as success, with no producer selected.
            if (item.isNull()) {
                produtoraSelecionada.reset();
            } else {
                produtoraSelecionada = CatalogueRecord::produtora(item);
                addFavorito(produtoraSelecionada->value(QStringLiteral("cd_produtora")));
                recarregarFavoritos = true;
            }
            // The caller gets the whole response, not the record; the producer is read from
            // produtoraSelecionada, which is already up to date by now.
            answer.result(response);
        },
        nullptr);
}

void Brivane::carregaIdiomas(const AsyncReturn& answer) {
    carregaLista(arrPesquisaIdioma, answer, &Conteudo::selectFiltroIdioma, [](const QDomElement& body) {
        auto list = std::make_shared<RecordList>();
        for (const QDomElement& item : itemsOf(body.firstChildElement(QStringLiteral("lista_idioma"))))
            list->append(CatalogueRecord::idioma(item));
        return list;
    });
}

void Brivane::carregaRedes(const AsyncReturn& answer) {
    carregaLista(arrPesquisaRede, answer, &Conteudo::selectFiltroRede, [](const QDomElement& body) {
        auto list = std::make_shared<RecordList>();
        // The synthetic row comes first, so the backend's networks start at index 1: a reply with
        // three networks gives four rows, and one with none still gives a row to choose.
        list->append(redeSintetica());
        for (const QDomElement& item :
             itemsOf(body.firstChildElement(QStringLiteral("lista_rede_produtora"))))
            list->append(CatalogueRecord::rede(item));
        return list;
    });
}
