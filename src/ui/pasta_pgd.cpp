#include "ui/pasta_pgd.hpp"

#include <exception>

#include "infra/armazem.hpp"
#include "infra/config.hpp"

namespace quenvar {

std::string PastaPgdDasConfiguracoes() {
    try {
        return TConfigApp(ArmazemAtual()).RaizPGD();
    } catch (const std::exception&) {
        // The folder only adds a place to search: an unreadable store leaves
        // the default places.
        return {};
    }
}

}  // namespace quenvar
