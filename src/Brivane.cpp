#include "Brivane.h"

#include "BuildConfig.h"
#include "communication/BackendCall.h"
#include "util/DadosLocais.h"

#include <QUrl>

namespace {
QString stored(const char* key) { return DadosLocais::retornar(QString::fromLatin1(key)).toString(); }

// Sizes are written as whole numbers when whole, with their fraction otherwise (25 x 1.5 = 37.5).
QString sizeText(double size) {
    if (size == double(qint64(size)))
        return QString::number(qint64(size));
    return QString::number(size, 'g', 15);
}

QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
} // namespace

void Brivane::startUp(const QString& backendAddress, const QString& siteAddress) {
    cd_dominio.reset();
    if (const QString domain = QString::fromLatin1(BuildConfig::domainCode); !domain.isEmpty())
        cd_dominio = domain;
    carregaConfiguracao();
    carregaVersao();
    backendUrl = backendAddress;
    BackendCall::url = backendAddress;
    BackendCall::subPackage = QStringLiteral("mobile");
    urlApp = siteAddress;
    strNome = QStringLiteral("MerovanTV");
    strRodape = QStringLiteral("MerovanTV Mobile");
}

void Brivane::carregaConfiguracao() {
    cd_idioma_preferencia = stored("cd_idioma_preferencia");
    idioma_preferencia = stored("idioma_preferencia");
    if (cd_idioma_preferencia.isEmpty()) {
        cd_idioma_preferencia = QStringLiteral("1");
        idioma_preferencia = QStringLiteral("(Idioma Padrão)");
    }
    cd_rede_produtora = stored("cd_rede_produtora");
    rede_produtora_abreviado = stored("rede_produtora_abreviado");
    usuario = stored("usuario");
    senha = usuario.isEmpty() ? QString() : stored("senha");
    senha_acesso_temporario = stored("senha_acesso_temporario");
}

void Brivane::carregaVersao() { versaoMobile = QString::fromLatin1(BuildConfig::version); }

QString Brivane::fileEndpoint() { return backendUrl.left(qMax<qsizetype>(0, backendUrl.size() - 7)) + "file?"; }

ImageSource Brivane::acessarImagem(const QString& fileCode, double width, double height, bool fill,
                                   int background) {
    if (fileCode.isEmpty())
        return ImageSource();
    QString fixed = QStringLiteral("fileNumber=") + encoded(fileCode) + QStringLiteral("&temp=false&fileName=&fill=") +
                    (fill ? QStringLiteral("true") : QStringLiteral("false"));
    if (background >= 0) {
        const QString hex = QString::number(background, 16).rightJustified(6, QLatin1Char('0')).right(6);
        fixed += QStringLiteral("&background=") + encoded(QStringLiteral("#") + hex);
    }
    const QString endpoint = fileEndpoint();
    auto address = [&](double scale) {
        return endpoint + fixed + QStringLiteral("&width=") + sizeText(width * scale) + QStringLiteral("&height=") +
               sizeText(height * scale);
    };
    return ImageSource(address(1), address(1.5), address(2));
}

QString Brivane::enderecoArquivo(const QString& fileNumber) {
    bool ok = false;
    const double number = fileNumber.trimmed().toDouble(&ok);
    if (!ok || number <= 0)
        return QString();
    return fileEndpoint() + QStringLiteral("fileNumber=") + encoded(fileNumber.trimmed()) +
           QStringLiteral("&temp=false&fileName=");
}

void Brivane::reset() {
    usuario.clear();
    senha.clear();
    senha_acesso_temporario.clear();
    cd_idioma_preferencia = QStringLiteral("1");
    idioma_preferencia = QStringLiteral("(Idioma Padrão)");
    cd_rede_produtora.clear();
    rede_produtora_abreviado.clear();
    argumentosBrowser.reset();
    cd_dominio.reset();
    executandoAssistente = false;
    recarregarFavoritos = true;
    arr_favoritos.reset();
    arr_pesquisa.reset();
    arrPesquisaRede.reset();
    arrPesquisaIdioma.reset();
    itemSelecionadoFavoritos.reset();
    itemSelecionadoPesquisa.reset();
    itemSelecionadoRede.reset();
    itemSelecionadoIdioma.reset();
    produtoraSelecionada.reset();
    canalMidiaSelecionado.reset();
}
