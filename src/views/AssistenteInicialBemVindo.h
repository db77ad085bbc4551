#pragma once

#include "framework/async/AsyncReturn.h"
#include "views/ConfiguracaoTela.h"

// The first-run wizard's welcome: loads the producer networks and goes on to the network choice, to the
// help screen when there is no choice, or to the temporary access code in a domain "3" build.
class AssistenteInicialBemVindo : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(AssistenteInicialBemVindoController)
    Q_PROPERTY(bool bu_avancar READ bu_avancar NOTIFY bu_avancarChanged)
public:
    // The wizard's version; home starts the wizard while the stored one differs.
    static inline const QString nr_versao_assistente = QStringLiteral("1.0");

    explicit AssistenteInicialBemVindo(QObject* parent = nullptr);

    bool bu_avancar() const { return m_avancar; }

    Q_INVOKABLE void bu_avancarClicked();

    // Whether the network list offers a choice: more than the row that stands for no network, and
    // with a domain code more than one network besides it.
    static bool haEscolha(const RecordList& redes);

signals:
    void bu_avancarChanged();

protected:
    void onBuild() override;
    void onSwipeRight() override {}

private:
    void redesRecebidas(const AsyncEventPtr& event);
    void setAvancar(bool avancar);

    bool m_avancar = true;
};
