#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>

// The fixed demo catalogue (codes people and tests rely on): networks 1 and 2; producers 11 and 12 in
// network 1, 13 in network 2 (the one the access code DEMO2027 opens); languages 1 to 3; live channels
// 101 (fragmented MP4), 102 (open channel, FLV), 103 (closed channel, FLV), 104 (audio only), 105 (its
// viewing limit is reached); media 201 (MP4 model, one format), 202 (FLV model, two formats), 203
// (audio only). (The login, demo/demo by default, is a setting of the service.) Also the access counters that
// calls and keep-alives move.
class DemoCatalogue {
public:
    struct Rede {
        QString cd_rede_produtora, descricao, descricao_abreviado, texto_resumo, cd_arquivo_logo,
            cd_arquivo_pano_fundo_mobile, cor_fundo_mobile, cor_fonte_mobile;
    };
    struct Produtora {
        QString cd_produtora, descricao, descricao_abreviado, texto_resumo, cd_arquivo_logo,
            id_transmissao_aovivo, cd_arquivo_pano_fundo_mobile, cor_fundo_mobile, cor_fonte_mobile,
            cd_rede_produtora;
    };
    enum class PieceKind { Mp4, Flv };
    struct Canal {
        QString cd_canal, descricao, mensagem, cd_produtora, cd_arquivo_logo, id_transmissao_aovivo;
        QString id_tipo_canal; // "A" open channel, "F" closed
        QString id_tipo_midia; // "A" audio only, "V" video
        PieceKind pieces;
        int bitrate; // kilobits per second
        QString cd_login;
        bool limiteAtingido; // keep-alives answer active="false"
    };
    struct Midia {
        QString cd_midia, descricao, mensagem, cd_produtora, cd_arquivo_logo;
        PieceKind model;
        int formatos;
        bool audioOnly;
        int seconds;
        // Long media: served by repeating the cached loop of the live channels, times carried on.
        bool looped = false;
    };
    struct Idioma {
        QString cd_idioma, descricao;
    };
    struct Programa {
        QString descricao;
        QDateTime data_inicio;
        QString id_reproducao; // "V" live
    };

    static constexpr const char* ACESSO_VALIDO = "DEMO2027";
    static constexpr const char* ACESSO_EXPIRADO = "EXPIRED1";
    static constexpr const char* PRODUTORA_ACESSO = "13";

    static const QList<Rede>& redes();
    static const QList<Produtora>& produtoras();
    static const QList<Canal>& canais();
    static const QList<Midia>& midias();
    static const QList<Idioma>& idiomas();

    static const Produtora* produtora(const QString& code);
    static const Canal* canal(const QString& code);
    static const Midia* midia(const QString& code);
    // Producers of a network ("" = all), in catalogue order.
    static QList<Produtora> produtorasDaRede(const QString& cd_rede);
    static QList<Canal> canaisDa(const QString& cd_produtora);
    static QList<Midia> midiasDa(const QString& cd_produtora);

    // The programme now on and the next four of a closed channel at time now (half-hour slots).
    static QList<Programa> programacao(const QString& cd_canal, const QDateTime& now);

    // Whether a file number names one of the background pictures (the others are logos).
    static bool isPanoFundo(const QString& fileNumber);

    // Access counters: a start of a channel or medium counts one access; keep-alives mark a machine as
    // watching until it finishes or stays silent for three minutes.
    void recordAccess(const QString& code);
    void recordPresence(const QString& code, const QString& nr_maquina, bool finish, qint64 nowMs);
    qint64 totalAccesses(const QString& code) const;
    int watchingNow(const QString& code, qint64 nowMs) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, qint64> m_accesses;
    QHash<QString, QHash<QString, qint64>> m_presence; // code -> machine -> last report (ms)
};
