#include "util/DadosLocais.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// In the child process: writes numbered values for ever, until the parent kills it.
int runWriter(const QString& directory) {
    DadosLocais::setDirectory(directory);
    for (int i = 0;; ++i) {
        DadosLocais::gravar(QStringLiteral("usuario"), QStringLiteral("valor-%1").arg(i));
        DadosLocais::gravar(QStringLiteral("listaProdutorasFavoritos"),
                            QStringList{QString::number(i), QString::number(i + 1)});
    }
}

QStringList storeFiles(const QString& directory) {
    return QDir(directory).entryList(QDir::Files | QDir::Hidden);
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

    void unexpectedValueTypesReadAsText() {
        QFile file(DadosLocais::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"usuario\": 12, \"senha\": null, \"cd_rede_produtora\": {\"a\": 1}}");
        file.close();
        DadosLocais::close();
        QCOMPARE(DadosLocais::retornar(QStringLiteral("senha")).toString(), QString());
        QCOMPARE(DadosLocais::retornar(QStringLiteral("cd_rede_produtora")).toString(), QString());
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
            if (QFile::exists(DadosLocais::filePath()))
                QVERIFY2(value.startsWith(QStringLiteral("valor-")), qPrintable(value));
        }
    }
};

int main(int argc, char** argv) {
    if (const QString dir = qEnvironmentVariable("MRV_STORE_WRITER"); !dir.isEmpty())
        return runWriter(dir);
    QCoreApplication app(argc, argv);
    TestDadosLocais test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dadoslocais.moc"
