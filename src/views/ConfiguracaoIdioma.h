#pragma once

#include "views/ConfiguracaoLista.h"

// The preferred language of the content; languages 1 to 3 show the application's flags.
class ConfiguracaoIdioma : public ConfiguracaoLista {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfiguracaoIdiomaController)
public:
    explicit ConfiguracaoIdioma(QObject* parent = nullptr);

    // The flag picture of a language code: icon_bandeira_1 to icon_bandeira_3, none for other codes.
    static ImageSource bandeira(const QString& cd_idioma);

protected:
    Loader loader() const override;
    QString campoCodigo() const override { return QStringLiteral("cd_idioma"); }
    QString configuracaoAtual() const override;
    RecordPtr& lembrado() const override;
    void gravaItem(const CatalogueRecord& item) const override;
    void listaCarregada(RecordList& lista) override;
};
