#pragma once

#include "components/RecordListModel.h"
#include "views/ConfiguracaoTela.h"

// The settings menu: the login, the preferred language and the producer network with their current
// values, each opening its own screen.
class Configuracao : public ConfiguracaoTela {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfiguracaoController)
    Q_PROPERTY(RecordListModel* listagem READ listagem CONSTANT)
public:
    static inline const QString NAO_CONFIGURADO = QStringLiteral("Não configurado");

    explicit Configuracao(QObject* parent = nullptr);

    RecordListModel* listagem() { return &m_listagem; }

    // The menu entries, built on the first activation of the run and shared by every menu screen.
    static RecordListPtr itensMenu();

    Q_INVOKABLE void listagemTapped(int row);

protected:
    void onActivate() override;

private:
    static RecordPtr itemMenu(const QString& codigo, const QString& descricao);
    static void atualizaStatus(RecordList& itens);
    static QString status(const QString& texto, bool configurado);

    RecordListModel m_listagem;
    static inline RecordListPtr s_itens;
};
