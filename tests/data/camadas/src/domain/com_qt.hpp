// The core including Qt: the check must name this file.
#include <QString>
