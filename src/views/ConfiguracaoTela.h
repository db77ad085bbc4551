#pragma once

#include "views/ScreenController.h"

#include <functional>

// What the settings and first-run screens share: their back rule and the ways that run it (the back
// control, a swipe while the soft keyboard is hidden, and, on the screens that save when left, the back
// key), leaving without saving after a backend failure (sairSemGravar), and opening the producer that
// the temporary access code gives.
class ConfiguracaoTela : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the settings and first-run screens")
    Q_PROPERTY(bool sairSemGravar READ sairSemGravar NOTIFY sairSemGravarChanged)
    Q_PROPERTY(bool assistente READ assistente CONSTANT)
public:
    static inline const QString SEM_GRAVAR = QStringLiteral("\nSeus dados não serão atualizados.");

    explicit ConfiguracaoTela(QObject* parent = nullptr);

    bool sairSemGravar() const { return m_sairSemGravar; }
    // Whether the first-run wizard runs (the screen acts in wizard mode).
    static bool assistente();

    // A backend failure's message with the sentence that says nothing will be saved.
    static QString mensagemSemGravar(const QString& errorMessage);

    // The back control (and a text field's back).
    Q_INVOKABLE void voltarClicked() { voltar(); }

signals:
    void sairSemGravarChanged();
    // The layout takes the focus from every control, which hides the soft keyboard.
    void clearFieldFocus();

protected:
    // The back rule; by default the keyboard goes first, then the screen.
    virtual void voltar();
    // Screens that save when left take the back key from the screen stack and run their back rule.
    virtual bool consomeTeclaVoltar() const { return false; }

    void onSwipeRight() override;
    void onBackKeyReleased(BackKeyEvent* event) override;

    // The back rule of the screens that save when left: after a failure leave at once; with the keyboard
    // up only hide it; in the wizard step back; otherwise save (gravar decides whether to leave).
    void voltarGravando(const std::function<void()>& gravar);

    void setSairSemGravar(bool sair);
    bool keyboardShowing() const;
    // A failed backend call: leaving must not save, and the banner says so.
    void falhaSemGravar(const QString& errorMessage);
    // Loads the access code's producer (carregaProdutora) and opens its page.
    void abreProdutoraAcessoTemporario();

private:
    void produtoraCarregada(bool success, const QString& errorMessage);

    bool m_sairSemGravar = false;
};
