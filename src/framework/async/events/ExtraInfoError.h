#pragma once

#include "framework/async/events/SimpleError.h"

// An error with diagnostic details that are not meant for the user ("Erro:" and "Dados:" lines).
class ExtraInfoError : public SimpleError {
public:
    explicit ExtraInfoError(QString message = {}, QString extraInfo = {})
        : SimpleError(std::move(message)), m_extraInfo(std::move(extraInfo)) {}
    QString extraInfo() const { return m_extraInfo; }

protected:
    QString className() const override { return QStringLiteral("ExtraInfoError"); }

private:
    QString m_extraInfo;
};
