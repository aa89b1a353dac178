#pragma once
// The in-memory store lives in the shared test library.
#include "apoio/armazem_memoria.hpp"
