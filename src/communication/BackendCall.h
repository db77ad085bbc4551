#pragma once

#include "communication/BackendCallSettings.h"
#include "communication/events/BackendResponse.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class BackendRequest;
class QNetworkAccessManager;

// One remote-procedure call to the backend: a class and an action, named parameters sent as a form
// post (zlib-compressed by default), one BackendResponse delivered to the response function for every
// send. The call owns its tries and time-outs; destroying it aborts what it has in flight and drops the
// answer, so a screen that owns its calls never hears from them after it is gone.
class BackendCall : public QObject {
    Q_OBJECT
public:
    using ResponseFn = std::function<void(const BackendResponsePtr&)>;

    using Settings = BackendCallSettings;
    static constexpr int REQUEST_TEXT = Settings::REQUEST_TEXT;
    static constexpr int REQUEST_BINARY = Settings::REQUEST_BINARY;

    // Class-wide defaults: the backend address and the class-name prefix (start-up sets both), and the
    // other settings.
    static inline QString url;
    static inline QString subPackage;
    static inline Settings defaults;

    BackendCall(QString className = {}, QString action = {}, ResponseFn done = {}, QObject* parent = nullptr);
    ~BackendCall() override;

    QString className;
    QString action;
    // Values by name. An invalid QVariant is absent (not sent); "" is sent as an empty field; a
    // QDateTime as DD/MM/YYYY JJ:NN:SS local time; a QDomElement (or QDomNodeList) as compact XML; a
    // QStringList or QVariantList as its elements joined by line feeds.
    QVariantMap parameters;

    // Per-call settings, copied from the class-wide ones; change them before send().
    Settings settings;
    QString callSubPackage;           // copied from subPackage
    QString callUrl;                  // "" = the class-wide url; else resolved against it
    QString callCode;                 // a fixed call code; "" = a random one per send
    QString errorMessage;             // the caller's own text for communication failures (presentation only)
    QString errorTitle;               // presentation only
    bool allowCancelOnTimeout = true; // presentation only
    // When set, the call deletes itself (later) once a send has answered and none is running.
    bool deleteWhenAnswered = false;

    ResponseFn responseFn;

    // Starts a send of parameters (or of params instead). Returns at once; the answer comes later,
    // except the busy answer, which is delivered before send returns.
    void send();
    void send(const QVariantMap& params);

    // Sends in progress on this object.
    int runningCount() const { return m_running; }

    // The target class: callSubPackage + "." + className, or className alone.
    QString targetClass() const;
    // The address a send posts to.
    QString targetUrl() const;

    // A new random call code (3 to 13 lower-case base-36 characters).
    static QString newCallCode();
    // The network access manager all calls share (made on first use, on the calling thread).
    static QNetworkAccessManager* network();

private:
    friend class BackendRequest;
    void deliverBusy();
    void deliver(BackendRequest* request, const BackendResponsePtr& response);

    int m_running = 0;
    QList<BackendRequest*> m_finished; // answered requests (children), dropped at the next send
};
