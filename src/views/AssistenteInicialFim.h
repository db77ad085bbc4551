#pragma once

#include "views/ConfiguracaoTela.h"

// The first-run wizard's last screen: its advance stores what the wizard chose and ends the wizard,
// then returns home, or opens the producer that the temporary access code gives.
class AssistenteInicialFim : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(AssistenteInicialFimController)
public:
    explicit AssistenteInicialFim(QObject* parent = nullptr);

    Q_INVOKABLE void bu_avancarClicked();

private:
    static void gravaEscolhas();
};
