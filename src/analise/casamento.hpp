#pragma once
// Pairing of the assets of a declaration with those of the previous year's
// declaration, in stages of decreasing certainty, and the description
// similarity used by one of those stages.

#include <string_view>
#include <vector>

#include "analise/modelos.hpp"

namespace quenvar {

class TBemItem;
class TBens;

// Jaro similarity of two texts compared byte by byte: 1 for two empty texts,
// 0 when exactly one is empty or nothing matches.
double Jaro(std::string_view s1, std::string_view s2);
// Jaro similarity raised by a bonus of 0.1 per byte of common prefix (at most
// four), capped at 1.
double JaroWinkler(std::string_view s1, std::string_view s2);

// Confidence that each stage gives to the pairs it forms.
double ConfiancaDoEstagio(TEstagioCasamento estagio);

// Pairs each asset of a declaration with the same asset of the previous year.
// Stages, each over the assets left unpaired by the earlier ones:
//   1 the asset's previous index names the previous asset's index;
//   2 same index and same group and code;
//   3 same matching key carrying a company, account or registration;
//   4 this year's previous value equals last year's current value (not zero);
//   5 similar description, same group and code;
//   6 the only asset of its group and code in both years.
// An unpaired asset that carries its own previous-year value is an internal
// snapshot; any other is an acquisition; a previous asset left free is a sale.
class TCasadorDeBens {
  public:
    // Minimum description similarity of stage 5.
    double Limiar = 0.82;

    // One pair per current asset in list order, then one per previous asset
    // left free. Without a previous sheet every asset is unpaired.
    std::vector<TParBens> Casar(const TBens& atual, const TBens* anterior) const;
    // Jaro-Winkler of the significant words of both descriptions, each joined
    // with single spaces.
    double Similaridade(const TBemItem& a, const TBemItem& b) const;
};

}  // namespace quenvar
