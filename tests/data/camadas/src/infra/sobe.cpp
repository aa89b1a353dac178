// A lower layer reaching up: the check must name this file.
#include "cripto/intf.hpp"
#include "domain/comum.hpp"
