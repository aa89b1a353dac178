#pragma once
// What lives as long as the run and every window shares: the database, the
// text store over it, the file access, the cryptography, the platform's HTTP
// clients and the declaration program's folder of the settings. The entry
// point builds it once and the main window hands it to every window it opens;
// the tests build it over their fakes. No window makes any of these itself.

#include <functional>
#include <memory>
#include <string>

#include "cripto/intf.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "sync/intf.hpp"

namespace quenvar {

struct TRaizPrograma {
    // The database of the office's records and the update events; the store
    // below keeps its texts in it.
    std::shared_ptr<TBancoQuenvar> Banco;
    // The settings, groups, markings, silencings, keychain and update
    // preferences.
    std::shared_ptr<IArmazemTexto> Armazem;
    std::shared_ptr<IFileSystem> FS;
    std::shared_ptr<ICripto> Cripto;
    // A new HTTP client for the platform.
    std::function<std::shared_ptr<IHttpClient>()> NovoHttp;
    // The declaration program's folder the settings name, read anew at each
    // call so that a reload follows a change made in the settings window.
    std::function<std::string()> PastaPgd;
};

}  // namespace quenvar
