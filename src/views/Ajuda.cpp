/*
 * Maps the step letters to moves: "A" pushes the next screen, "V" goes back and other texts do
 * nothing; the information link is handed to the device.
 */
#include "views/Ajuda.h"

#include "Brivane.h"
#include "platform/device/Device.h"

Ajuda::Ajuda(QObject* parent) : ConfiguracaoTela(parent) {}

QUrl Ajuda::enderecoMaisInformacoes() {
    return QUrl(Brivane::urlApp + MAIS_INFORMACOES);
}

void Ajuda::executaPassos(const QString& passo) {
    if (passo == QLatin1String("A")) {
        stack()->push(QStringLiteral("AssistenteInicialFim"));
    } else if (passo == QLatin1String("V")) {
        voltar();
    }
}

void Ajuda::maisInformacoesClicked() {
    device()->openUrl(enderecoMaisInformacoes());
}
