#include "ui/pasta_pgd.hpp"

#include <exception>
#include <utility>

#include "infra/config.hpp"

namespace quenvar {

std::function<std::string()> PastaPgdDasConfiguracoes(std::shared_ptr<IArmazemTexto> armazem) {
    return [armazem = std::move(armazem)]() -> std::string {
        try {
            return TConfigApp(armazem).RaizPGD();
        } catch (const std::exception&) {
            // The folder only adds a place to search: an unreadable store
            // leaves the default places.
            return {};
        }
    };
}

}  // namespace quenvar
