#pragma once
// Conversions between the program's UTF-8 texts and Qt's strings; the windows
// are the only place where QString appears.

#include <QString>
#include <string>
#include <string_view>

namespace quenvar {

inline QString ParaQt(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

inline std::string DeQt(const QString& texto) {
    const QByteArray bytes = texto.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace quenvar
