#pragma once

#include "CatalogueRecord.h"
#include "platform/navigation/ScreenStack.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class BackKeyEvent;
class Device;
class RecordListModel;

// The behaviour of one screen: what it asks, shows and where it goes. Its QML page lays it out and binds
// to its properties, named after the controls (lb_error, bi_busy, ...), and forwards taps. The page
// builds it (componentComplete), activates it once it is on the display, and deactivates it when another
// screen takes the top; tests drive the same calls without a window.
class ScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("the base of the screen controllers")
    Q_PROPERTY(QString lb_error READ lb_error NOTIFY lb_errorChanged)
    Q_PROPERTY(bool lb_notice READ lb_notice NOTIFY lb_errorChanged)
    Q_PROPERTY(bool bi_busy READ bi_busy NOTIFY bi_busyChanged)
    Q_PROPERTY(QVariantMap screenData READ screenData WRITE setScreenData NOTIFY screenDataChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    explicit ScreenController(QObject* parent = nullptr);
    ~ScreenController() override;

    QString lb_error() const { return m_error; }
    // The banner holds a notice (nothing went wrong: nothing found, a wait) rather than an error.
    bool lb_notice() const { return m_notice; }
    bool bi_busy() const { return m_busy; }
    QVariantMap screenData() const { return m_screenData; }
    void setScreenData(const QVariantMap& data);
    bool active() const { return m_active; }

    // Building runs once; activation each time the screen comes to the top and is shown.
    Q_INVOKABLE void build();
    Q_INVOKABLE void activate();
    Q_INVOKABLE void deactivate();
    Q_INVOKABLE void removing();

    void classBegin() override {}
    void componentComplete() override { build(); }

    // Showing a message sets the banner's text and shows it; hiding empties it. An error is something
    // that failed; a notice tells how things stand (nothing found, a wait) and looks neutral.
    void showError(const QString& message) { showBanner(message, false); }
    void showNotice(const QString& message) { showBanner(message, true); }
    void hideError() { showError(QString()); }

signals:
    void lb_errorChanged();
    void bi_busyChanged();
    void screenDataChanged();
    void activeChanged();
    // The screen was built: the properties it fills then are read again.
    void built();

protected:
    virtual void onBuild() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    // Swipe from left to right while active; the catalogue screens pop.
    virtual void onSwipeRight() {}
    // The back key released while active; without preventDefault the stack pops.
    virtual void onBackKeyReleased(BackKeyEvent*) {}
    // The stack asks every live screen to stop what plays on it (ScreenStack::requestStop, which the
    // link flow sends before it clears the stack); the player screen kills its player here.
    virtual void onStopRequested() {}

    void setBusy(bool busy);
    static ScreenStack* stack() { return ScreenStack::instance(); }
    static Device* device();
    // A producer list reply's items appended to list (one producer record per item, in reply order).
    static void appendProdutoras(const QDomElement& listaProdutora, RecordList& list);
    // Selects record's row in model and returns its index (-1 when the record is not listed).
    static int rowOf(const RecordListModel& model, const RecordPtr& record);

private:
    void stackRefused(const QString& name, const QString& message);
    void showBanner(const QString& message, bool notice);

    QString m_error;
    bool m_notice = false;
    bool m_busy = false;
    bool m_built = false;
    bool m_active = false;
    QVariantMap m_screenData;
};
