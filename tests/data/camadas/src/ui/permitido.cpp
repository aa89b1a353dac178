// Allowed includes only: the check must not name this file.
#include <QWidget>
#include "infra/config.hpp"
#include "relatorio/servico.hpp"
