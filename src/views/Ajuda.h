#pragma once

#include "views/ConfiguracaoTela.h"

#include <QUrl>

// The guide to the application's buttons, with a link to more information on the service's site; as a
// step of the first-run wizard it leads on to the wizard's last screen.
class Ajuda : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(AjudaController)
public:
    static inline const QString MAIS_INFORMACOES = QStringLiteral("/maisinfomobile");

    explicit Ajuda(QObject* parent = nullptr);

    // urlApp followed by "/maisinfomobile".
    static QUrl enderecoMaisInformacoes();

    // "A" advances to the wizard's last screen, "V" goes back.
    Q_INVOKABLE void executaPassos(const QString& passo);
    Q_INVOKABLE void bu_avancarClicked() { executaPassos(QStringLiteral("A")); }
    Q_INVOKABLE void maisInformacoesClicked();
};
