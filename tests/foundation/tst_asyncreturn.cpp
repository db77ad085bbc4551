/*
 * Checks how AsyncReturn turns an answer into an AsyncEvent and hands it to one of two callbacks,
 * and how AsyncEvent reports errors, copies itself and prints. The delivery tests build an
 * AsyncReturn through Recorder, act on it and then inspect the lists that its callbacks filled.
 * Answers from result() and fault() arrive in the same list and differ in their success flag,
 * while progress has a list of its own. An event whose flag fits the call is delivered as the same
 * object; one that does not fit is wrapped in a new event.
 */
#include "framework/async/AsyncReturn.h"
#include "framework/async/events/ExtraInfoError.h"
#include "framework/async/events/SimpleError.h"

#include <QtTest>
#include <cmath>

namespace {
struct Recorder {
    QList<AsyncEventPtr> results;
    QList<AsyncEventPtr> progress;
    // Both callbacks hold a raw pointer to this Recorder, so it must stay in place for as long as
    // the returned AsyncReturn can deliver.
    AsyncReturn make() {
        return AsyncReturn([this](const AsyncEventPtr& e) { results.append(e); },
                           [this](const AsyncEventPtr& e) { progress.append(e); });
    }
};
} // namespace

class TestAsyncReturn : public QObject {
    Q_OBJECT
private slots:
    void errorMessageRules() {
        // A default AsyncEvent is a successful RETURN event.
        AsyncEvent ok;
        QCOMPARE(ok.errorMessage(), QString());
        ok.setError(std::make_shared<SimpleError>("ignorado"));
        QCOMPARE(ok.errorMessage(), QString()); // success hides an attached error
        // With no error attached, a failure still has a text to show. Once one is attached, the
        // text comes from that error.
        AsyncEvent failed(AsyncEvent::RETURN, false);
        QCOMPARE(failed.errorMessage(), QStringLiteral("Erro desconhecido"));
        failed.setError(std::make_shared<ExtraInfoError>("Falha", "Erro: x\n"));
        QCOMPARE(failed.errorMessage(), QStringLiteral("Falha"));
    }

    void resultPassesSuccessfulEventsThrough() {
        Recorder r;
        // A named local, since the delivered event points back to its AsyncReturn and that address
        // is compared below.
        const AsyncReturn answer = r.make();
        auto original = std::make_shared<AsyncEvent>();
        original->setData(42);
        answer.result(original);
        QCOMPARE(r.results.size(), 1);
        QCOMPARE(r.results[0].get(), original.get());
        QCOMPARE(r.results[0]->asyncReturn(), &answer);
        // The same through a QVariant holding the event.
        answer.result(QVariant::fromValue<AsyncEventPtr>(original));
        // An event inside a QVariant is taken out and delivered itself, not stored as the data of
        // a new event.
        QCOMPARE(r.results[1].get(), original.get());
    }

    // Handing a failed event to result() does not make the answer a failure. The failed event
    // becomes the data of a new successful one, so a receiver has to look inside data() to find
    // it.
    void resultWrapsFailedEventsAsData() {
        Recorder r;
        auto failed = std::make_shared<AsyncEvent>(AsyncEvent::RETURN, false);
        r.make().result(failed);
        QCOMPARE(r.results.size(), 1);
        const AsyncEventPtr delivered = r.results[0];
        // Comparing shared pointers compares addresses, so this shows that a second event object
        // was made.
        QVERIFY(delivered != failed);
        QVERIFY(delivered->success());
        QCOMPARE(delivered->data().value<AsyncEventPtr>().get(), failed.get());
    }

    void resultWithPlainValue() {
        Recorder r;
        r.make().result(QStringLiteral("dados"));
        QCOMPARE(r.results.size(), 1);
        QCOMPARE(r.results[0]->type(), AsyncEvent::RETURN);
        QVERIFY(r.results[0]->success());
        QCOMPARE(r.results[0]->data().toString(), QStringLiteral("dados"));
    }

    void faultPassesFailedEventsThrough() {
        Recorder r;
        auto failed = std::make_shared<AsyncEvent>(AsyncEvent::RETURN, false);
        failed->setError(std::make_shared<SimpleError>("x"));
        r.make().fault(failed);
        QCOMPARE(r.results[0].get(), failed.get());
    }

    // The opposite mismatch: a successful event given to fault() becomes the error of a new failed
    // event. The message is then asked of that inner event, so it is empty and not "Erro
    // desconhecido", which appears only when no error is attached.
    void faultWrapsSuccessfulEventsAsError() {
        Recorder r;
        auto ok = std::make_shared<AsyncEvent>();
        r.make().fault(ok);
        const AsyncEventPtr delivered = r.results[0];
        QVERIFY(!delivered->success());
        // The cast gives both sides the same pointer type, as error() holds the event through its
        // IErrorEvent base.
        QCOMPARE(delivered->error().get(), static_cast<IErrorEvent*>(ok.get()));
        // The wrapped successful event has no message of its own.
        QCOMPARE(delivered->errorMessage(), QString());
    }

    void faultMessageAndNoError() {
        Recorder r;
        const AsyncReturn answer = r.make();
        answer.faultMessage(QStringLiteral("Produtora não encontrada."));
        QCOMPARE(r.results[0]->errorMessage(), QStringLiteral("Produtora não encontrada."));
        // faultMessage() packs its text into a SimpleError; a null result from the cast would fail
        // the check.
        QVERIFY(std::dynamic_pointer_cast<SimpleError>(r.results[0]->error()));
        // Without an argument no error is attached, so the fallback message appears.
        answer.fault();
        QCOMPARE(r.results[1]->errorMessage(), QStringLiteral("Erro desconhecido"));
    }

    void progressGoesToTheProgressFunction() {
        Recorder r;
        const AsyncReturn answer = r.make();
        answer.progress();
        answer.progress(QStringLiteral("baixando"), 50, 3);
        // Progress reports must not reach the result callback, where they would be taken for the
        // final answer.
        QCOMPARE(r.results.size(), 0);
        QCOMPARE(r.progress.size(), 2);
        QCOMPARE(r.progress[0]->type(), AsyncEvent::PROGRESS);
        // An unstated percentage is NaN, which keeps "unknown" apart from 0. NaN does not equal
        // itself, hence isnan().
        QVERIFY(std::isnan(r.progress[0]->percent()));
        QCOMPARE(r.progress[1]->status(), QStringLiteral("baixando"));
        QCOMPARE(r.progress[1]->percent(), 50.0);
        QCOMPARE(r.progress[1]->data().toInt(), 3);
    }

    // There is nothing to compare here: the test passes when none of the calls crashes, including
    // dispatch() with a null event.
    void withoutFunctionsAnswersAreDropped() {
        const AsyncReturn answer;
        answer.result(1);
        answer.fault();
        answer.progress();
        answer.dispatch(nullptr);
    }

    void copyDuplicatesFields() {
        // Each field gets a value other than its default, so one that copy() left out would show.
        AsyncEvent e(AsyncEvent::PROGRESS, false);
        e.setData(QStringLiteral("d"));
        e.setStatus(QStringLiteral("s"));
        e.setPercent(10);
        e.setError(std::make_shared<SimpleError>("m"));
        const AsyncEventPtr c = e.copy();
        QCOMPARE(c->type(), AsyncEvent::PROGRESS);
        QCOMPARE(c->success(), false);
        QCOMPARE(c->data().toString(), QStringLiteral("d"));
        QCOMPARE(c->status(), QStringLiteral("s"));
        QCOMPARE(c->percent(), 10.0);
        // The copy shares the error object with the original; it is not duplicated.
        QCOMPARE(c->error(), e.error());
    }

    // The texts are built here and the test only compares them. A failure prints its error in
    // place of data, and a progress event prints status and percent but no success flag.
    void diagnosticTextForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("simple error") << SimpleError("sem rede").toString()
                                      << "[SimpleError errorMessage=\"sem rede\"]";
        QTest::newRow("extra info error") << ExtraInfoError("falha", "Erro: x").toString()
                                          << "[ExtraInfoError errorMessage=\"falha\"]";
        AsyncEvent ok;
        ok.setData(QStringLiteral("x"));
        QTest::newRow("success") << ok.toString() << "[AsyncEvent type=\"return\" success=true data=x]";
        AsyncEvent failed(AsyncEvent::RETURN, false);
        failed.setError(std::make_shared<SimpleError>("m"));
        QTest::newRow("failure") << failed.toString()
                                 << "[AsyncEvent type=\"return\" success=false error=[SimpleError errorMessage=\"m\"]]";
        AsyncEvent progress(AsyncEvent::PROGRESS);
        progress.setStatus(QStringLiteral("s"));
        QTest::newRow("progress") << progress.toString()
                                  << "[AsyncEvent type=\"progress\" status=\"s\" percent=NaN data=null]";
    }
    void diagnosticTextForms() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// The generated main creates a QCoreApplication, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAsyncReturn)
#include "tst_asyncreturn.moc"
