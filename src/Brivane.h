#pragma once

#include "CatalogueRecord.h"
#include "communication/BackendIdentity.h"
#include "framework/util/ImageSource.h"

#include <QString>
#include <optional>

class AsyncReturn;

// The application-wide state: the settings loaded from the store, the current selections, the cached
// lists and the flags that screens share. Screens below the top of the stack are not kept, so whatever
// a screen must show again when it returns lives here.
class Brivane {
public:
    // Settings (carregaConfiguracao)
    static inline QString usuario;
    static inline QString senha; // MD5 hex digest of the password
    static inline QString senha_acesso_temporario;
    static inline QString cd_idioma_preferencia = QStringLiteral("1");
    static inline QString idioma_preferencia = QStringLiteral("(Idioma Padrão)");
    static inline QString cd_rede_produtora;
    static inline QString rede_produtora_abreviado;
    static inline QString versaoMobile;
    static inline std::optional<QString> argumentosBrowser;
    static inline std::optional<QString> cd_dominio;
    static inline QString urlApp;
    static inline QString strNome = QStringLiteral("MerovanTV");
    static inline QString strRodape = QStringLiteral("MerovanTV Mobile");
    static inline ImageSource imgTitulo;
    static inline ImageSource imgTituloBack;
    static inline ImageSource imgAssistenteBackground;
    static inline ImageSource imgAssistenteLogo;

    // Flags
    static inline bool executandoAssistente = false;
    static inline bool recarregarFavoritos = true;
    // The update flag of the last favourites reply: a rebuilt home screen shows the notice again.
    static inline bool atualizacaoDisponivel = false;

    // Lists and selections
    static inline RecordListPtr arr_favoritos;
    static inline RecordListPtr arr_pesquisa;
    static inline RecordListPtr arrPesquisaRede;
    static inline RecordListPtr arrPesquisaIdioma;
    static inline RecordPtr itemSelecionadoFavoritos;
    static inline RecordPtr itemSelecionadoPesquisa;
    static inline RecordPtr itemSelecionadoRede;
    static inline RecordPtr itemSelecionadoIdioma;
    static inline RecordPtr produtoraSelecionada;
    static inline RecordPtr canalMidiaSelecionado;

    // The start-up steps of the state, in order: no domain code, the settings, the version, the backend
    // address that file and image addresses are made from, the site address and the name texts. Where
    // backend calls go is Main's to set.
    static void startUp(const QString& backendAddress, const QString& siteAddress);
    // Reloads the settings fields from the store.
    static void carregaConfiguracao();
    // versaoMobile = the application's version number.
    static void carregaVersao();
    // The settings the backend operations send, as they are now (the identity source Main installs).
    static BackendIdentity backendIdentity();
    // Catalogue loaders; each answers exactly once through the AsyncReturn.
    static void carregaProdutora(const AsyncReturn& answer);
    static void carregaIdiomas(const AsyncReturn& answer);
    static void carregaRedes(const AsyncReturn& answer);

    // Every field back to its value at start (tests start each case from here).
    static void reset();
};
