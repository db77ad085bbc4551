/*
 * Fills in the language side of the shared list screen: where the choices come from, which setting
 * is current, which row is remembered, and what is stored. It also puts flags on the loaded rows
 * before the base class shows them.
 */
#include "views/ConfiguracaoIdioma.h"

#include "Brivane.h"
#include "components/AppImages.h"
#include "util/DadosLocais.h"

ConfiguracaoIdioma::ConfiguracaoIdioma(QObject* parent) : ConfiguracaoLista(parent) {}

ConfiguracaoLista::Loader ConfiguracaoIdioma::loader() const {
    return &Brivane::carregaIdiomas;
}

QString ConfiguracaoIdioma::configuracaoAtual() const {
    return Brivane::cd_idioma_preferencia;
}

RecordPtr& ConfiguracaoIdioma::lembrado() const {
    return Brivane::itemSelecionadoIdioma;
}

// The code and the name are written together because they are used apart: the code finds the
// current row, and the name is what the settings menu displays.
void ConfiguracaoIdioma::gravaItem(const CatalogueRecord& item) const {
    DadosLocais::gravar({{QStringLiteral("cd_idioma_preferencia"), item.value(QStringLiteral("cd_idioma"))},
                         {QStringLiteral("idioma_preferencia"), item.value(QStringLiteral("descricao"))}});
}

ImageSource ConfiguracaoIdioma::bandeira(const QString& cd_idioma) {
    if (cd_idioma == QLatin1String("1") || cd_idioma == QLatin1String("2") || cd_idioma == QLatin1String("3"))
        return AppImages::source(QStringLiteral("icon_bandeira_") + cd_idioma);
    return ImageSource();
}

// The cached rows keep their flags for the rest of the run.
void ConfiguracaoIdioma::listaCarregada(RecordList& lista) {
    for (const RecordPtr& item : lista) {
        const ImageSource flag = bandeira(item->value(QStringLiteral("cd_idioma")));
        if (!flag.isEmpty())
            item->icone = flag;
    }
}
