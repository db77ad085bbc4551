/*
 * Checks the image and file addresses that FileAddress builds, and the settings that Brivane loads
 * from the DadosLocais store or fixes at start-up. These classes keep global state, so init()
 * gives each test a fresh store folder, a reset Brivane and a known backend address. The address
 * tests parse the query back into items instead of comparing whole texts, except where the exact
 * form matters. The settings tests write keys, call carregaConfiguracao() and then read Brivane's
 * fields.
 */
#include "Brivane.h"
#include "framework/util/FileAddress.h"
#include "util/DadosLocais.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {
// The query is split while its delimiters are still encoded, so a %26 inside a value does not
// start a new item.
QUrlQuery queryOf(const QString& address) {
    return QUrlQuery(QUrl(address).query());
}
} // namespace

class TestBrivane : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // QtTest runs this before each test function and also before each data row, so nothing set by
    // one row reaches the next.
    void init() {
        QDir(m_dir.path()).removeRecursively();
        DadosLocais::setDirectory(m_dir.path());
        Brivane::reset();
        // The expected addresses have /sistema/file where this one has /sistema/backend: the last
        // path segment is replaced.
        FileAddress::backendUrl = QStringLiteral("http://127.0.0.1:9/sistema/backend");
    }

    // Sizes are given for 160 dpi and scale with the density, by 1.5 at 240 and by 2 at 320. A
    // width of 25 becomes 37.5 and then 50, so the "fraction" row fails if sizes are rounded to
    // whole pixels.
    void acessarImagemDensities_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("sizes"); // width x height at 160, 240, 320 dpi
        QTest::newRow("default") << 48.0 << 48.0 << QStringList{"48x48", "72x72", "96x96"};
        QTest::newRow("fraction") << 25.0 << 10.0 << QStringList{"25x10", "37.5x15", "50x20"};
    }
    void acessarImagemDensities() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QStringList, sizes);
        const ImageSource image = FileAddress::acessarImagem(QStringLiteral("77"), width, height);
        const QStringList addresses{image.at160(), image.at240(), image.at320()};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(addresses[i].startsWith(QStringLiteral("http://127.0.0.1:9/sistema/file?")),
                     qPrintable(addresses[i]));
            const QUrlQuery q = queryOf(addresses[i]);
            QCOMPARE(q.queryItemValue("width") + "x" + q.queryItemValue("height"), sizes[i]);
            QCOMPARE(q.queryItemValue("fileNumber"), QStringLiteral("77"));
            QCOMPARE(q.queryItemValue("temp"), QStringLiteral("false"));
            // queryItemValue() returns empty text for a missing item as well, so presence is
            // checked separately: fileName must be sent, though empty.
            QVERIFY(q.hasQueryItem("fileName"));
            QCOMPARE(q.queryItemValue("fileName"), QString());
            QCOMPARE(q.queryItemValue("fill"), QStringLiteral("true"));
            // Without a colour argument the item is left out entirely, which differs from sending
            // black.
            QVERIFY(!q.hasQueryItem("background"));
        }
        QCOMPARE(image.forDensity(160), image.at160());
        QCOMPARE(image.forDensity(240), image.at240());
        // Densities above 320 get the 320 address, as there is no larger one.
        QCOMPARE(image.forDensity(480), image.at320());
    }

    // 0 is a real colour, black, and must not be read as "no background". Short values are padded
    // to six digits, and longer ones keep the low six: 0x1abcdef loses its leading 1.
    void acessarImagemBackground_data() {
        QTest::addColumn<int>("background");
        QTest::addColumn<QString>("expected");
        QTest::newRow("black") << 0 << "#000000";
        QTest::newRow("blue") << 255 << "#0000ff";
        QTest::newRow("cut to six digits") << 0x1abcdef << "#abcdef";
    }
    void acessarImagemBackground() {
        QFETCH(int, background);
        QFETCH(QString, expected);
        const QString address =
            FileAddress::acessarImagem(QStringLiteral("5"), 48, 48, false, background).at160();
        // The raw text is checked because a bare '#' would start the URL fragment and cut the
        // colour out of the query.
        QVERIFY2(address.contains(QStringLiteral("background=%23")), qPrintable(address)); // encoded '#'
        const QUrlQuery q = queryOf(address);
        QCOMPARE(q.queryItemValue("background", QUrl::FullyDecoded), expected);
        QCOMPARE(q.queryItemValue("fill"), QStringLiteral("false"));
    }

    // Covers both a null QString and an empty one that is not null; each gives an empty
    // ImageSource.
    void acessarImagemOfNoFile() {
        QVERIFY(FileAddress::acessarImagem(QString()).isEmpty());
        QVERIFY(FileAddress::acessarImagem(QStringLiteral("")).isEmpty());
    }

    // Left unencoded, this code would split into fileNumber=1 and a second width item. The count
    // of one width shows that it stays a single value.
    void fileCodeIsEncoded() {
        const QString address = FileAddress::acessarImagem(QStringLiteral("1&width=9000")).at160();
        QCOMPARE(queryOf(address).queryItemValue("fileNumber", QUrl::FullyDecoded),
                 QStringLiteral("1&width=9000"));
        QCOMPARE(queryOf(address).allQueryItemValues("width").size(), 1);
    }

    void plainFileAddress() {
        // The whole text is compared, so the order of the items counts here too.
        QCOMPARE(FileAddress::enderecoArquivo(QStringLiteral("12")),
                 QStringLiteral("http://127.0.0.1:9/sistema/file?fileNumber=12&temp=false&fileName="));
        // Zero, negative and non-numeric codes give empty text instead of an address.
        QCOMPARE(FileAddress::enderecoArquivo(QStringLiteral("0")), QString());
        QCOMPARE(FileAddress::enderecoArquivo(QStringLiteral("-3")), QString());
        QCOMPARE(FileAddress::enderecoArquivo(QStringLiteral("abc")), QString());
    }

    // Runs on the empty store left by init(): the language falls back to code 1 and its label, the
    // other fields to empty text.
    void carregaConfiguracaoDefaults() {
        Brivane::carregaConfiguracao();
        QCOMPARE(Brivane::cd_idioma_preferencia, QStringLiteral("1"));
        QCOMPARE(Brivane::idioma_preferencia, QStringLiteral("(Idioma Padrão)"));
        QCOMPARE(Brivane::usuario, QString());
        QCOMPARE(Brivane::senha, QString());
        QCOMPARE(Brivane::cd_rede_produtora, QString());
    }

    void carregaConfiguracaoFromStore() {
        DadosLocais::gravar("cd_idioma_preferencia", QStringLiteral("2"));
        DadosLocais::gravar("idioma_preferencia", QStringLiteral("English"));
        DadosLocais::gravar("cd_rede_produtora", QStringLiteral("1"));
        DadosLocais::gravar("rede_produtora_abreviado", QStringLiteral("Norte"));
        DadosLocais::gravar("usuario", QStringLiteral("demo"));
        DadosLocais::gravar("senha", QStringLiteral("fe01ce2a7fbac8fafaed7c982a04e229"));
        DadosLocais::gravar("senha_acesso_temporario", QStringLiteral("DEMO2027"));
        Brivane::carregaConfiguracao();
        QCOMPARE(Brivane::cd_idioma_preferencia, QStringLiteral("2"));
        QCOMPARE(Brivane::idioma_preferencia, QStringLiteral("English"));
        QCOMPARE(Brivane::cd_rede_produtora, QStringLiteral("1"));
        QCOMPARE(Brivane::rede_produtora_abreviado, QStringLiteral("Norte"));
        QCOMPARE(Brivane::usuario, QStringLiteral("demo"));
        QCOMPARE(Brivane::senha, QStringLiteral("fe01ce2a7fbac8fafaed7c982a04e229"));
        QCOMPARE(Brivane::senha_acesso_temporario, QStringLiteral("DEMO2027"));

        // A cleared user name empties the password too, whatever the store holds.
        DadosLocais::gravar("usuario", QString());
        // "English" is still stored under idioma_preferencia, yet the default label comes back:
        // with an empty code, the stored name is ignored.
        DadosLocais::gravar("cd_idioma_preferencia", QString());
        // There is no reset() in between, so this second load must overwrite what the first one
        // set.
        Brivane::carregaConfiguracao();
        QCOMPARE(Brivane::usuario, QString());
        QCOMPARE(Brivane::senha, QString());
        QCOMPARE(Brivane::cd_idioma_preferencia, QStringLiteral("1"));
        QCOMPARE(Brivane::idioma_preferencia, QStringLiteral("(Idioma Padrão)"));
    }

    void startUpFixesAddressesAndVersion() {
        // The port differs from the one in init(), so the last check proves that startUp()
        // replaced the backend address.
        Brivane::startUp(QStringLiteral("http://127.0.0.1:8/sistema/backend"),
                         QStringLiteral("http://127.0.0.1:8"));
        QCOMPARE(Brivane::urlApp, QStringLiteral("http://127.0.0.1:8"));
        // Only the form is checked, three numbers joined by dots, so a new version number does not
        // break the test.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(Brivane::versaoMobile)
                    .hasMatch());
        QCOMPARE(Brivane::strNome, QStringLiteral("MerovanTV"));
        QCOMPARE(Brivane::strRodape, QStringLiteral("MerovanTV Mobile"));
        QVERIFY(Brivane::recarregarFavoritos);
        QVERIFY(!Brivane::argumentosBrowser.has_value());
        QVERIFY(FileAddress::acessarImagem("3").at160().startsWith(
            QStringLiteral("http://127.0.0.1:8/sistema/file?")));
    }
};

QTEST_GUILESS_MAIN(TestBrivane)
#include "tst_brivane.moc"
