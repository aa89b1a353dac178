/*
 * Shows read-only tables in which each cell is asked for at the moment it is drawn, and sizes
 * columns from measured text. The grid owns a thin model and a delegate; both come back to it for
 * types, texts, colours and images, so the rows themselves are not copied into the model. Columns
 * are defined first, then a reload takes the row count and resets the model, after which painting
 * pulls the cells. Resizing, dragging and the pointer feed the same grid state. The separate width
 * helpers fit the columns of ordinary tree widgets to their contents.
 */
#include "ui/grade.hpp"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

// The height of every row; setUniformRowHeights in the grid relies on it being the same for all.
constexpr int AlturaDoNo = 32;
// The blank on each side of a cell. The header's padding and TextoCortado use it too, and the
// final + 16 in LarguraDaColuna equals two of it, so a change here must be carried there.
constexpr int MargemTexto = 8;

// Paints every cell of the grid: the row colour, then text, icon or chip.
class TDelegadoGrade : public QStyledItemDelegate {
  public:
    explicit TDelegadoGrade(TGradeBase& grade) : QStyledItemDelegate(&grade), grade_(grade) {}

    // The base class's paint is not called, so selection and hover show solely through the
    // background that CorDaLinha picks.
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override {
        const int no = indice.row();
        const int coluna = indice.column();
        const QRect r = opcao.rect;
        const QColor fundo = grade_.CorDaLinha(no);
        pintor->fillRect(r, fundo);
        // The horizontal grid line closes each row.
        pintor->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), grade_.Paleta.Borda);
        // A row that TemLinha refuses still gets its background and line, but none of its content
        // is asked for.
        if (!grade_.TemLinha(no)) return;
        pintor->save();
        pintor->setFont(grade_.font());
        const QRect conteudo = r.adjusted(MargemTexto, 0, -MargemTexto, 0);
        switch (grade_.TipoDaColuna(coluna)) {
            case TTipoColuna::tcTexto: {
                pintor->setPen(grade_.Paleta.Texto);
                // The model hands back the column's alignment with a vertical part added; only the
                // horizontal part is kept, and the text is centred vertically.
                const Qt::Alignment alinhamento =
                    (indice.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask) |
                    Qt::AlignVCenter;
                const QString texto = ParaQt(grade_.TextoDaCelula(no, coluna));
                pintor->drawText(conteudo, alinhamento,
                                 pintor->fontMetrics().elidedText(texto, Qt::ElideRight, conteudo.width()));
                break;
            }
            case TTipoColuna::tcIcone: {
                const int i = grade_.ImagemDoNo(no, false);
                // ImagemDoNo gives -1 for a missing row; that or an index past the images leaves
                // the cell blank.
                if (i >= 0 && i < static_cast<int>(grade_.Imagens.size())) {
                    const QPixmap& px = grade_.Imagens[static_cast<size_t>(i)];
                    pintor->drawPixmap(conteudo.left(), r.top() + (r.height() - px.height()) / 2, px);
                }
                break;
            }
            case TTipoColuna::tcChip: {
                const QString texto = ParaQt(grade_.TextoDaCelula(no, coluna));
                if (texto.isEmpty()) break;
                const QColor cor = grade_.CorDoChip(no, coluna);
                // An invalid colour means that the value deserves no chip: it is written as plain
                // secondary text, centred by hand from the font's height.
                if (!cor.isValid()) {
                    pintor->setPen(grade_.Paleta.TextoSecundario);
                    const int h = pintor->fontMetrics().height();
                    pintor->drawText(
                        QRect(conteudo.left(), r.top() + (r.height() - h) / 2, conteudo.width(), h),
                        Qt::AlignLeft | Qt::AlignTop, texto);
                } else {
                    // The 18 is the chip height assumed for centring: in a 32 px row the chip
                    // starts (32 - 18) / 2 = 7 px down. Its fill is mixed from the row's own
                    // background, so it follows selection and hover.
                    DesenharChip(*pintor, conteudo.left(), r.top() + (r.height() - 18) / 2, texto, fundo,
                                 MisturarCores(fundo, cor, 0.18), cor);
                }
                break;
            }
        }
        // The empty-text exit above is a break, not a return, so that this restore is reached for
        // every save.
        pintor->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        QSize s = QStyledItemDelegate::sizeHint(opcao, indice);
        s.setHeight(AlturaDoNo);
        return s;
    }

  private:
    TGradeBase& grade_;
};

}  // namespace

TModeloGrade::TModeloGrade(TGradeBase& grade) : QAbstractTableModel(&grade), grade_(grade) {}

int TModeloGrade::rowCount(const QModelIndex& pai) const {
    // A valid parent has no children, which keeps the tree view a flat table.
    return pai.isValid() ? 0 : grade_.NumeroDeNos();
}

int TModeloGrade::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(grade_.Tipos.size());
}

QVariant TModeloGrade::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid()) return {};
    const int coluna = indice.column();
    if (papel == Qt::DisplayRole) {
        // Icon and chip cells have no text of their own: the grid draws them.
        if (grade_.TipoDaColuna(coluna) != TTipoColuna::tcTexto) return {};
        return ParaQt(grade_.TextoDaCelula(indice.row(), coluna));
    }
    if (papel == Qt::TextAlignmentRole) {
        // Cells take the alignment of their column's header, so the two cannot drift apart.
        const auto alinhamento = headerData(coluna, Qt::Horizontal, Qt::TextAlignmentRole);
        return alinhamento;
    }
    if (papel == Qt::ToolTipRole) {
        // A text cut to its column reads whole under the mouse.
        const QString texto = ParaQt(grade_.TextoDaCelula(indice.row(), coluna));
        return grade_.TextoCortado(coluna, texto) ? QVariant(texto) : QVariant();
    }
    return {};
}

QVariant TModeloGrade::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    const auto& colunas = grade_.Colunas();
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= static_cast<int>(colunas.size())) return {};
    const TColunaGrade& coluna = colunas[static_cast<size_t>(secao)];
    if (papel == Qt::DisplayRole) return ParaQt(coluna.Titulo);
    // Wrapped as a Qt::Alignment because the delegate reads it back with that type.
    if (papel == Qt::TextAlignmentRole) return QVariant::fromValue(coluna.Alinhamento | Qt::AlignVCenter);
    return {};
}

// A full reset makes the view ask for both counts again; it also drops the selection and the
// current index.
void TModeloGrade::Redefinir() {
    beginResetModel();
    endResetModel();
}

TGradeBase::TGradeBase(QWidget* dono) : QTreeView(dono), Paleta(ObterPaleta()) {
    modelo_ = new TModeloGrade(*this);
    setModel(modelo_);
    setItemDelegate(new TDelegadoGrade(*this));
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    // No focus rectangle: the delegate paints whole rows and never draws one.
    setAllColumnsShowFocus(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events come only while a button is held, and the row under the
    // pointer would not light up.
    setMouseTracking(true);
    QFont f(NomeFonte(), 10);
    setFont(f);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    header()->setFixedHeight(28);
    header()->setFont(QFont(NomeFonte(), 8));
    // This signal comes for the code's own resizes as well as for the user's drags; ajustando_
    // tells them apart.
    connect(header(), &QHeaderView::sectionResized, this, [this](int coluna, int, int novaLargura) {
        Protegido([&] { AoRedimensionarColuna(coluna, novaLargura); });
    });
    AplicarTema();
}

TGradeBase::~TGradeBase() = default;

// The widths of many short texts in one font, as QFontMetrics gives them,
// without laying out each text: a text of letters that need no context to
// be shaped is as wide as its letters' advances plus the kerning of each
// pair of neighbours, and both are measured once per letter and once per
// pair. A list of thousands of rows then costs a few hundred layouts instead
// of one per cell. Any other text (combining marks, scripts shaped in
// context, controls) is measured whole.
class TMedidorDeTextos {
  public:
    explicit TMedidorDeTextos(const QFont& fonte) : metrica_(fonte), metricaF_(fonte) {}

    // Sums cached advances and pair corrections, letter by letter. The first character without an
    // index abandons the sum and has the whole text measured by QFontMetrics.
    int Largura(QStringView texto) {
        // In 1/64 px, the unit the layout adds advances in, so that the
        // rounding below is the one QFontMetrics makes.
        int64_t soma = 0;
        int anterior = -1;
        QChar letraAnterior;
        for (const QChar c : texto) {
            const int letra = Indice(c);
            if (letra < 0) return metrica_.horizontalAdvance(texto.toString());
            soma += Avanco(letra, c);
            // Both letters have been through Avanco by now. Par reads their advances straight from
            // avancos_, so calling it earlier would subtract the Desconhecido marker.
            if (anterior >= 0) soma += Par(anterior, letraAnterior, letra, c);
            anterior = letra;
            letraAnterior = c;
        }
        // Adding 32, half a pixel, rounds to the nearest: two letters of 464 units make 928, which
        // is 14.5 px, and 960 >> 6 gives 15. With a kerning of -32 the sum is 896, and 928 >> 6
        // gives 14.
        return static_cast<int>((soma + 32) >> 6);
    }

  private:
    // Latin letters, digits and signs, and the dashes, quotes and dots of
    // general punctuation; -1 for anything else.
    static int Indice(QChar c) {
        // The first two ranges index themselves, leaving out the soft hyphen 0xAD; the punctuation
        // range is moved down to follow them, so the dash U+2013 becomes 0x183. Halves of
        // surrogate pairs fall through to -1.
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) return u;
        if (u >= 0xA0 && u < 0x180 && u != 0xAD) return u;
        if (u >= 0x2010 && u <= 0x2027) return 0x180 + (u - 0x2010);
        return -1;
    }
    // 384 + 23 + 1 = 408 places. It must cover the highest value Indice returns, since both tables
    // are indexed without a check.
    static constexpr int Letras = 0x180 + (0x2027 - 0x2010) + 1;
    // Zero and negative numbers are real kerning values, so the marker for "not measured yet" lies
    // far outside them.
    static constexpr int32_t Desconhecido = INT32_MIN;

    int64_t Medir(const QString& texto) const {
        return std::llround(metricaF_.horizontalAdvance(texto) * 64);
    }

    int64_t Avanco(int letra, QChar c) {
        if (avancos_.empty()) avancos_.assign(Letras, Desconhecido);
        int32_t& a = avancos_[static_cast<size_t>(letra)];
        if (a == Desconhecido) a = static_cast<int32_t>(Medir(QString(c)));
        return a;
    }

    // What a pair adds to its letters' advances (kerning; negative mostly).
    int64_t Par(int primeira, QChar a, int segunda, QChar b) {
        // One row per first letter and one column per second, since "AV" and "VA" are different
        // pairs. The table has 408 x 408 = 166464 entries, about 650 KB, so it is allocated only
        // when a first pair turns up.
        if (pares_.empty()) pares_.assign(static_cast<size_t>(Letras) * Letras, Desconhecido);
        int32_t& k = pares_[static_cast<size_t>(primeira) * Letras + static_cast<size_t>(segunda)];
        // The pair's width less both advances: a pair 896 units wide, of letters of 464 each,
        // stores -32.
        if (k == Desconhecido)
            k = static_cast<int32_t>(Medir(QString(a) + b) - avancos_[static_cast<size_t>(primeira)] -
                                     avancos_[static_cast<size_t>(segunda)]);
        return k;
    }

    // The whole-number metrics serve the fallback; the fractional ones fill the tables, where
    // rounding each letter to a pixel would build up along the text.
    QFontMetrics metrica_;
    QFontMetricsF metricaF_;
    std::vector<int32_t> avancos_;
    std::vector<int32_t> pares_;
};

// Each width starts at its header title, in the header's font, so a column never ends up narrower
// than its title. Fonts and column count are read here, so the list must have its final ones
// beforehand.
TLargurasDasColunas::TLargurasDasColunas(const QTreeWidget& lista)
    : medidor_(std::make_unique<TMedidorDeTextos>(lista.font())) {
    const QFontMetrics titulo(lista.header()->font());
    for (int c = 0; c < lista.columnCount(); ++c)
        larguras_.push_back(titulo.horizontalAdvance(lista.headerItem()->text(c)));
}

// Defined here because destroying the measurer needs its complete type.
TLargurasDasColunas::~TLargurasDasColunas() = default;

// Widths only grow; a column the list did not have at construction is ignored.
void TLargurasDasColunas::Medir(int coluna, QStringView texto) {
    if (coluna < 0 || coluna >= static_cast<int>(larguras_.size())) return;
    int& w = larguras_[static_cast<size_t>(coluna)];
    w = std::max(w, medidor_->Largura(texto));
}

void TLargurasDasColunas::Aplicar(QTreeWidget& lista, int margens) const {
    for (size_t c = 0; c < larguras_.size(); ++c)
        lista.setColumnWidth(static_cast<int>(c), larguras_[c] + margens);
}

// Without largura the cached measurer does the work; with it, the function is asked once for each
// cell. Only top-level items are measured, and margens is added once per column, not per side.
void AjustarColunasAoConteudo(QTreeWidget& lista, int margens,
                              const std::function<int(int coluna, const QString& texto)>& largura) {
    if (!largura) {
        TLargurasDasColunas larguras(lista);
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            for (int c = 0; c < lista.columnCount(); ++c) larguras.Medir(c, lista.topLevelItem(i)->text(c));
        larguras.Aplicar(lista, margens);
        return;
    }
    const QFontMetrics titulo(lista.header()->font());
    for (int c = 0; c < lista.columnCount(); ++c) {
        int w = titulo.horizontalAdvance(lista.headerItem()->text(c));
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            w = std::max(w, largura(c, lista.topLevelItem(i)->text(c)));
        lista.setColumnWidth(c, w + margens);
    }
}

// Tipos must have its new size before Redefinir, because columnCount reads it, and the header
// needs its new sections before they can be resized.
void TGradeBase::DefinirColunas(const std::vector<TColunaGrade>& colunas) {
    colunas_ = colunas;
    Tipos.assign(colunas.size(), TTipoColuna::tcTexto);
    // No automatic resizing while the columns are built.
    expande_ = -1;
    minimos_.assign(colunas.size(), 0);
    int expande = -1;
    modelo_->Redefinir();
    // The header's own minimum is one for all columns: each column keeps its
    // own minimum, which a single header-wide one would impose on the others.
    header()->setMinimumSectionSize(1);
    ajustando_ = true;
    for (size_t i = 0; i < colunas.size(); ++i) {
        const int w = LarguraDaColuna(colunas[i]);
        const int c = static_cast<int>(i);
        // The starting width is also the least width a drag may leave.
        minimos_[i] = w;
        Tipos[i] = colunas[i].Tipo;
        // When several columns ask to expand, the first one wins.
        if (expande < 0 && colunas[i].Expande) expande = c;
        header()->setSectionResizeMode(c, QHeaderView::Interactive);
        header()->resizeSection(c, w);
    }
    ajustando_ = false;
    expande_ = expande;
    AjustarColunaExpansivel();
}

// Gives the expanding column what the visible others leave, but no less than its minimum. With
// others totalling 300 and a minimum of 200, a 600 px viewport gives 300; a 400 px one leaves 100,
// so the column stays at 200.
void TGradeBase::AjustarColunaExpansivel() {
    if (expande_ < 0 || expande_ >= header()->count()) return;
    int outras = 0;
    for (int c = 0; c < header()->count(); ++c)
        if (c != expande_ && !header()->isSectionHidden(c)) outras += header()->sectionSize(c);
    const int w = std::max(minimos_[static_cast<size_t>(expande_)], viewport()->width() - outras);
    if (header()->sectionSize(expande_) == w) return;
    ajustando_ = true;
    header()->resizeSection(expande_, w);
    ajustando_ = false;
}

// Returns at once for resizes made under ajustando_, which would otherwise re-enter this slot.
void TGradeBase::AoRedimensionarColuna(int coluna, int novaLargura) {
    if (ajustando_ || coluna < 0 || coluna >= static_cast<int>(minimos_.size())) return;
    const int minimo = minimos_[static_cast<size_t>(coluna)];
    if (novaLargura < minimo) {
        ajustando_ = true;
        header()->resizeSection(coluna, minimo);
        ajustando_ = false;
    }
    // Runs after any snap back to the minimum, so the sum uses the final width. A drag of the
    // expanding column itself stands until the next adjustment.
    if (coluna != expande_) AjustarColunaExpansivel();
}

void TGradeBase::resizeEvent(QResizeEvent* evento) {
    QTreeView::resizeEvent(evento);
    AjustarColunaExpansivel();
}

// The count goes to zero before the reset so that the view finds no rows; the columns stay as
// defined.
void TGradeBase::Limpar() {
    EsquecerLinhas();
    nos_ = 0;
    quente_ = -1;
    modelo_->Redefinir();
}

// Needed after the underlying rows change, since nos_ holds the count taken here. The reset loses
// the selection, so a caller that wants it kept must select again.
void TGradeBase::Recarregar() {
    setUpdatesEnabled(false);
    nos_ = QuantidadeDeLinhas();
    modelo_->Redefinir();
    setUpdatesEnabled(true);
    viewport()->update();
}

// Falls back to the current index when no selected row is usable; -1 means neither names an
// existing row.
int TGradeBase::NoSelecionado() const {
    const QModelIndexList selecionados = selectionModel()->selectedRows();
    if (!selecionados.isEmpty() && TemLinha(selecionados.first().row())) return selecionados.first().row();
    if (currentIndex().isValid() && TemLinha(currentIndex().row())) return currentIndex().row();
    return -1;
}

void TGradeBase::AplicarTema() {
    Paleta = ObterPaleta();
    QPalette p = palette();
    p.setColor(QPalette::Base, Paleta.Superficie);
    p.setColor(QPalette::Window, Paleta.Superficie);
    p.setColor(QPalette::Text, Paleta.Texto);
    p.setColor(QPalette::WindowText, Paleta.Texto);
    p.setColor(QPalette::Highlight, Paleta.Selecao);
    p.setColor(QPalette::HighlightedText, Paleta.Texto);
    setPalette(p);
    QPalette ph = header()->palette();
    ph.setColor(QPalette::Button, Paleta.Superficie);
    ph.setColor(QPalette::Window, Paleta.Superficie);
    ph.setColor(QPalette::ButtonText, Paleta.TextoSecundario);
    ph.setColor(QPalette::WindowText, Paleta.TextoSecundario);
    header()->setPalette(ph);
    // The first arg call fills the three colours, the second the padding, which lines the titles
    // up with the cell text.
    setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none;"
                                 " border-bottom: 1px solid %3; padding-left: %4px; }")
                      .arg(Paleta.Superficie.name(), Paleta.TextoSecundario.name(), Paleta.Borda.name())
                      .arg(MargemTexto));
    viewport()->update();
}

TTipoColuna TGradeBase::TipoDaColuna(int coluna) const {
    if (coluna < 0 || coluna >= static_cast<int>(Tipos.size())) return TTipoColuna::tcTexto;
    return Tipos[static_cast<size_t>(coluna)];
}

std::string TGradeBase::TextoDaCelula(int no, int coluna) const {
    if (!TemLinha(no) || coluna < 0) return {};
    return TextoDaLinha(no, coluna);
}

QColor TGradeBase::CorDoChip(int no, int coluna) const {
    return TemLinha(no) ? CorDoChipDaLinha(no, coluna) : QColor();
}

int TGradeBase::ImagemDoNo(int no, bool estado) const {
    return TemLinha(no) ? ImagemDaLinha(no, estado) : -1;
}

// Selection takes precedence over hover, so the selected row does not change under the pointer.
QColor TGradeBase::CorDaLinha(int no) const {
    if (no >= 0 && selectionModel() && selectionModel()->isRowSelected(no, QModelIndex()))
        return Paleta.Selecao;
    if (no >= 0 && no == quente_) return MisturarCores(Paleta.Superficie, Paleta.Selecao, 0.45);
    return Paleta.Superficie;
}

// Compares with the same inner width that paint uses: a 100 px column leaves 84 px, so a 90 px
// text counts as cut. Chips are measured with their own padding, and icon cells never count.
bool TGradeBase::TextoCortado(int coluna, const QString& texto) const {
    if (texto.isEmpty() || TipoDaColuna(coluna) == TTipoColuna::tcIcone) return false;
    int largura = QFontMetrics(font()).horizontalAdvance(texto);
    if (TipoDaColuna(coluna) == TTipoColuna::tcChip) largura = LarguraChip(QFontMetrics(font()), texto);
    return largura > columnWidth(coluna) - 2 * MargemTexto;
}

int TGradeBase::LarguraImagem() const {
    if (Imagens.empty() || Imagens.front().width() <= 0) return 16;
    return Imagens.front().width();
}

// The wider of title and sample, plus both margins: a sample of 80 and a title of 60 give 96. A
// chip adds 16 for its padding, making 112. An icon column with the fallback image width of 16
// gets 56.
int TGradeBase::LarguraDaColuna(const TColunaGrade& coluna) const {
    if (coluna.Tipo == TTipoColuna::tcIcone) return 2 * LarguraImagem() + 24;
    // Exact widths, rounded up: the cells elide against the exact width, so a
    // width rounded down would cut the very sample that sized the column.
    const auto largura = [](const QFont& fonte, const std::string& texto) {
        return static_cast<int>(std::ceil(QFontMetricsF(fonte).horizontalAdvance(ParaQt(texto))));
    };
    const int t = largura(header()->font(), coluna.Titulo);
    int s = largura(font(), coluna.Exemplo);
    if (coluna.Tipo == TTipoColuna::tcChip) s += 16;
    return std::max(s, t) + 16;
}

void TGradeBase::DefinirLinhaQuente(int no) {
    // Mouse moves come in great numbers; only a change of row is worth a repaint, which must cover
    // both the old row and the new.
    if (no == quente_) return;
    quente_ = no;
    viewport()->update();
}

void TGradeBase::paintEvent(QPaintEvent* evento) {
    {
        // The block ends this painter before the base class opens its own, as a widget takes one
        // active painter at a time.
        QPainter pintor(viewport());
        pintor.fillRect(viewport()->rect(), Paleta.Superficie);
    }
    QTreeView::paintEvent(evento);
    if (QuantidadeDeLinhas() > 0 || TextoVazio.empty()) return;
    const QRect r = viewport()->rect().adjusted(32, 32, -32, -32);
    // A viewport of 60 px leaves 60 - 64 = -4 after the insets, so there is no room for the
    // message.
    if (r.width() <= 0 || r.height() <= 0) return;
    QPainter pintor(viewport());
    pintor.setFont(font());
    pintor.setPen(Paleta.TextoSecundario);
    pintor.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ParaQt(TextoVazio));
}

void TGradeBase::mouseMoveEvent(QMouseEvent* evento) {
    const QModelIndex i = indexAt(evento->position().toPoint());
    // Over the empty space below the rows the index is invalid, and the highlight goes out.
    DefinirLinhaQuente(i.isValid() ? i.row() : -1);
    QTreeView::mouseMoveEvent(evento);
}

void TGradeBase::leaveEvent(QEvent* evento) {
    // No move event follows once the pointer is outside, so the last row would otherwise stay lit.
    DefinirLinhaQuente(-1);
    QTreeView::leaveEvent(evento);
}

}  // namespace quenvar
