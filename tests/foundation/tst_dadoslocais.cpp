#include "ClientProcess.h"
#include "util/DadosLocais.h"
#include "util/PosicoesMidia.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace {
// In the child process: writes numbered values for ever, until the parent kills it; the user name and
// the password always together.
int runWriter(const QString& directory) {
    DadosLocais::setDirectory(directory);
    for (int i = 0;; ++i) {
        const QString value = QStringLiteral("valor-%1").arg(i);
        DadosLocais::gravar(
            QVariantMap{{QStringLiteral("usuario"), value}, {QStringLiteral("senha"), value}});
        DadosLocais::gravar(QStringLiteral("listaProdutorasFavoritos"),
                            QStringList{QString::number(i), QString::number(i + 1)});
    }
}

// In the child process: reads a key and writes another, as a start-up and a setting would.
int runReader(const QString& directory) {
    DadosLocais::setDirectory(directory);
    std::printf("usuario=%s\n", qPrintable(DadosLocais::retornar(QStringLiteral("usuario")).toString()));
    DadosLocais::gravar(QStringLiteral("cd_idioma_preferencia"), QStringLiteral("1"));
    return 0;
}

QStringList storeFiles(const QString& directory) {
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void writeStore(const QByteArray& content) {
    QFile file(DadosLocais::filePath());
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    DadosLocais::close();
}

QJsonObject storedObject() {
    QFile file(DadosLocais::filePath());
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

class TestDadosLocais : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        DadosLocais::setDirectory(m_dir.path());
    }

    void missingAndEmptyReadAsEmptyText() {
        QCOMPARE(DadosLocais::retornar(QStringLiteral("nunca")), QVariant(QString()));
        DadosLocais::gravar(QStringLiteral("usuario"), QString());
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")), QVariant(QString()));
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("ana"));
        DadosLocais::apagar(QStringLiteral("usuario"));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QString());
    }

    void valuesKeepTheirTypesAcrossRestart() {
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("josé"));
        DadosLocais::gravar(QStringLiteral("listaProdutorasFavoritos"), QStringList{"11", "13"});
        DadosLocais::gravar(QStringLiteral("vazia"), QStringList{});
        DadosLocais::close(); // as a restart: the next read comes from the file
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")), QVariant(QStringLiteral("josé")));
        const QVariant list = DadosLocais::retornar(QStringLiteral("listaProdutorasFavoritos"));
        QCOMPARE(list.typeId(), int(QMetaType::QStringList));
        QCOMPARE(list.toStringList(), (QStringList{"11", "13"}));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("vazia")).typeId(), int(QMetaType::QStringList));
        QVERIFY(!QFile::exists(DadosLocais::filePath() + ".tmp"));
    }

    void unreadableStoreIsMovedAsideAndDefaultsStart_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x00\xff garbage {", 12);
        QTest::newRow("truncated json") << QByteArray("{\"usuario\":\"an");
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
    }
    void unreadableStoreIsMovedAsideAndDefaultsStart() {
        QFETCH(QByteArray, content);
        QFile file(DadosLocais::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QString());
        // The broken file is kept for inspection, and the store works again.
        const QStringList aside = storeFiles(m_dir.path()).filter(QStringLiteral(".unreadable-"));
        QCOMPARE(aside.size(), 1);
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("ana"));
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
    }

    // Values of kinds the store does not read are read as "" and kept as they stand when other keys
    // are written.
    void valuesOfOtherKindsAreKept() {
        const QByteArray stored =
            R"({"usuario": 12, "ativo": true, "senha": null, "cd_rede_produtora": {"a": 1},
            "listaProdutorasFavoritos": [11, "13"], "idioma_preferencia": "Português"})";
        writeStore(stored);
        for (const char* key : {"usuario", "ativo", "senha", "cd_rede_produtora", "listaProdutorasFavoritos"})
            QCOMPARE(DadosLocais::retornar(QString::fromLatin1(key)), QVariant(QString()));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("idioma_preferencia")).toString(),
                 QStringLiteral("Português"));

        DadosLocais::gravar(QStringLiteral("cd_idioma_preferencia"), QStringLiteral("1"));
        QJsonObject expected = QJsonDocument::fromJson(stored).object();
        expected.insert(QStringLiteral("cd_idioma_preferencia"), QStringLiteral("1"));
        QCOMPARE(storedObject(), expected);
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("cd_idioma_preferencia")).toString(),
                 QStringLiteral("1"));
        // Writing such a key replaces the value like any other.
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("ana"));
        QCOMPARE(storedObject().value(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
    }

    // Only a regular file of at most 4 MiB is read, and opening never waits: anything else in the
    // store's place is moved aside at once and the application starts on defaults.
    void onlyARegularFileIsRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("over 4 MiB") << "large";
    }
    void onlyARegularFileIsRead() {
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(DadosLocais::filePath());
        if (kind == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), DadosLocais::filePath()));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(DadosLocais::filePath()));
        else
            writeStore("{\"usuario\":\"" + QByteArray(4 * 1024 * 1024, 'a') + "\"}");
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")), QVariant(QString()));
        const QStringList left =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith(QStringLiteral("kest_login.json.unreadable-")),
                 qPrintable(left.first()));
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("ana"));
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
    }

    // A store this process may not read stays where it is, unchanged, also when keys are written; the
    // application runs on defaults and says why.
    void storeWithoutPermissionIsLeftAlone() {
        const QByteArray stored = R"({"usuario":"ana"})";
        writeStore(stored);
        QVERIFY(QFile::setPermissions(DadosLocais::filePath(), {}));
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MRV_STORE_READER"), m_dir.path());
        reader.setProcessEnvironment(env);
        QStringList command = ClientProcess::withoutFileOverride();
        command << QCoreApplication::applicationFilePath();
        reader.start(command.takeFirst(), command);
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("usuario=\n"));
        const QByteArray said = reader.readAllStandardError();
        QVERIFY2(said.contains("cannot be opened (Permission denied)") && said.contains("left as it is"),
                 said.constData());
        QVERIFY(QFile::setPermissions(DadosLocais::filePath(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(storeFiles(m_dir.path()), QStringList{QStringLiteral("kest_login.json")});
        QFile file(DadosLocais::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }

    // Several keys at once are one durable write: every one of them is in the file when it returns,
    // beside the keys stored before.
    void severalKeysInOneWrite() {
        DadosLocais::gravar(QStringLiteral("idioma_preferencia"), QStringLiteral("English"));
        DadosLocais::gravar(QStringLiteral("cd_idioma_preferencia"), QStringLiteral("2"));
        const int before = DadosLocais::durableWrites();
        DadosLocais::gravar(QVariantMap{{QStringLiteral("usuario"), QStringLiteral("ana")},
                                        {QStringLiteral("senha"), QStringLiteral("d41d8")},
                                        {QStringLiteral("listaProdutorasFavoritos"), QStringList{"11", "13"}},
                                        {QStringLiteral("idioma_preferencia"), QString()}});
        QCOMPARE(DadosLocais::durableWrites(), before + 1);
        const QJsonObject expected{{"usuario", "ana"},
                                   {"senha", "d41d8"},
                                   {"listaProdutorasFavoritos", QJsonArray{"11", "13"}},
                                   {"idioma_preferencia", ""},
                                   {"cd_idioma_preferencia", "2"}};
        QCOMPARE(storedObject(), expected);
        QVERIFY(!QFile::exists(DadosLocais::filePath() + ".tmp"));
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("listaProdutorasFavoritos")).typeId(),
                 int(QMetaType::QStringList));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
    }

    // A write that cannot be made leaves the old file whole: all the old values, none of the new ones.
    // This run goes on with the new values.
    void failedWriteLeavesTheOldFile() {
        const QByteArray stored = R"({"senha":"antiga","usuario":"ana"})";
        writeStore(stored);
        const QString blocker = DadosLocais::filePath() + ".tmp";
        QVERIFY(QDir().mkdir(blocker)); // the temporary file cannot be made, even by root
        DadosLocais::gravar(QVariantMap{{QStringLiteral("usuario"), QStringLiteral("bia")},
                                        {QStringLiteral("senha"), QStringLiteral("nova")}});
        QFile file(DadosLocais::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("bia"));
        QVERIFY(QDir().rmdir(blocker));
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("senha")).toString(), QStringLiteral("antiga"));
    }

    // Which places in a medium are worth going on from: not in a short medium, its first seconds or
    // its end (the last 5 %, and at least the last 10 s).
    void placeWorthResuming_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("duracao");
        QTest::addColumn<bool>("worth");
        QTest::newRow("01:31 of two hours") << 91.0 << 7200.0 << true;
        QTest::newRow("the first seconds") << 9.9 << 7200.0 << false;
        QTest::newRow("just out of the first seconds") << 10.0 << 7200.0 << true;
        QTest::newRow("before the last 5 %") << 6839.0 << 7200.0 << true;
        QTest::newRow("in the last 5 %") << 6841.0 << 7200.0 << false;
        QTest::newRow("before the last 10 s") << 139.0 << 150.0 << true;
        QTest::newRow("in the last 10 s") << 141.0 << 150.0 << false;
        QTest::newRow("past the end") << 9000.0 << 7200.0 << false;
        QTest::newRow("a 30-second medium") << 15.0 << 30.0 << false;
        QTest::newRow("shortest kept") << 60.0 << 120.0 << true;
        QTest::newRow("duration unknown") << 91.0 << qQNaN() << false;
        QTest::newRow("not a time") << qQNaN() << 7200.0 << false;
    }
    void placeWorthResuming() {
        QFETCH(double, seconds);
        QFETCH(double, duracao);
        QFETCH(bool, worth);
        QCOMPARE(PosicoesMidia::worthResuming(seconds, duracao), worth);
    }

    // A place is kept across a restart beside the other keys, forgotten at the end, and the list is
    // the most recent MAX_MEDIA media.
    void placesKeptForgottenAndBounded() {
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("ana"));
        PosicoesMidia::grava(QStringLiteral("204"), 91.25, 7200);
        DadosLocais::close();
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("204"), 7200), std::optional<double>(91.3));
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("205"), 7200), std::nullopt);
        // The medium since made shorter: its place is past the end.
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("204"), 95), std::nullopt);
        PosicoesMidia::grava(QStringLiteral("204"), 7195, 7200);
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("204"), 7200), std::nullopt);
        QVERIFY(storedObject().contains(PosicoesMidia::KEY));

        for (int i = 0; i < PosicoesMidia::MAX_MEDIA + 10; ++i)
            PosicoesMidia::grava(QString::number(1000 + i), 100 + i, 7200);
        DadosLocais::close();
        const QStringList places = DadosLocais::retornar(PosicoesMidia::KEY).toStringList();
        QCOMPARE(places.size(), PosicoesMidia::MAX_MEDIA);
        QCOMPARE(places.first(), QStringLiteral("1059=159.0"));
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("1009"), 7200), std::nullopt);
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("1010"), 7200), std::optional<double>(110));
        // Watching an older one again puts it first, and nothing else goes.
        PosicoesMidia::grava(QStringLiteral("1010"), 500, 7200);
        const QStringList after = DadosLocais::retornar(PosicoesMidia::KEY).toStringList();
        QCOMPARE(after.size(), PosicoesMidia::MAX_MEDIA);
        QCOMPARE(after.first(), QStringLiteral("1010=500.0"));
        QVERIFY(after.contains(QStringLiteral("1011=111.0")));
    }

    // Leaving a medium that has no place to keep, or at the place stored, costs no write.
    void noWriteWhenNothingChanges() {
        const int before = DadosLocais::durableWrites();
        PosicoesMidia::grava(QStringLiteral("201"), 20, 30);
        PosicoesMidia::grava(QStringLiteral("204"), 3, 7200);
        QCOMPARE(DadosLocais::durableWrites(), before);
        QVERIFY(!QFile::exists(DadosLocais::filePath()));
        PosicoesMidia::grava(QStringLiteral("204"), 91, 7200);
        PosicoesMidia::grava(QStringLiteral("204"), 91, 7200);
        QCOMPARE(DadosLocais::durableWrites(), before + 1);
    }

    // Whatever the key holds, written by another version or by hand, is read as no place, never
    // crashes, and the next write replaces the entries that do not read.
    void malformedPlacesIgnored_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<double>("kept");
        QTest::newRow("a text") << QByteArray(R"("204=91")") << -1.0;
        QTest::newRow("an object") << QByteArray(R"({"204": 91})") << -1.0;
        QTest::newRow("a number") << QByteArray("91") << -1.0;
        QTest::newRow("a list with numbers") << QByteArray(R"(["204=91", 5])") << -1.0;
        QTest::newRow("entries that do not read")
            << QByteArray(
                   R"(["=91", "204", "204=", "204=abc", "204=-3", "204=nan", "204=inf", "204=1e999", "205=92.5"])")
            << 92.5;
        QTest::newRow("the same medium twice: the first counts")
            << QByteArray(R"(["205=92.5", "205=50"])") << 92.5;
    }
    void malformedPlacesIgnored() {
        QFETCH(QByteArray, stored);
        QFETCH(double, kept);
        writeStore(R"({"usuario": "ana", ")" + PosicoesMidia::KEY.toUtf8() + R"(": )" + stored + "}");
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("204"), 7200), std::nullopt);
        QCOMPARE(PosicoesMidia::posicao(QStringLiteral("205"), 7200).value_or(-1), kept);
        PosicoesMidia::grava(QStringLiteral("206"), 60, 7200);
        DadosLocais::close();
        QStringList expected{QStringLiteral("206=60.0")};
        if (kept > 0)
            expected << QStringLiteral("205=92.5");
        QCOMPARE(DadosLocais::retornar(PosicoesMidia::KEY).toStringList(), expected);
        QCOMPARE(DadosLocais::retornar(QStringLiteral("usuario")).toString(), QStringLiteral("ana"));
    }

    // A process killed in the middle of its writes leaves the old or the new store, never a broken one.
    void killedWriterLeavesAWholeStore() {
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MRV_STORE_WRITER"), m_dir.path());
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(30 + QRandomGenerator::global()->bounded(120));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());

            DadosLocais::close();
            const QString value = DadosLocais::retornar(QStringLiteral("usuario")).toString();
            QVERIFY2(storeFiles(m_dir.path()).filter(QStringLiteral(".unreadable-")).isEmpty(),
                     "the store file was broken by the kill");
            if (!QFile::exists(DadosLocais::filePath()))
                continue;
            QVERIFY2(value.startsWith(QStringLiteral("valor-")), qPrintable(value));
            // Keys written together are stored together.
            QCOMPARE(DadosLocais::retornar(QStringLiteral("senha")).toString(), value);
        }
    }
};

int main(int argc, char** argv) {
    if (const QString dir = qEnvironmentVariable("MRV_STORE_WRITER"); !dir.isEmpty())
        return runWriter(dir);
    if (const QString dir = qEnvironmentVariable("MRV_STORE_READER"); !dir.isEmpty())
        return runReader(dir);
    QCoreApplication app(argc, argv);
    TestDadosLocais test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dadoslocais.moc"
