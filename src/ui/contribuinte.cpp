/*
 * Shows one taxpayer's series of years in a grid and, in the tabs below it, the cash analysis, the
 * tax calculation, the pending items and the evolution chart. Inicializar creates the loader,
 * builds the controls and loads Serie; after that the selected row feeds MostrarCaixa and
 * MostrarPendencias, while the chart takes the whole series. A grid row's position is its index in
 * Serie, and a pending item's row is its index in LinhasPendencias, so neither list may be sorted
 * or filled in another order. Silencing, reopening, concluding and adding a mark change the
 * loader's stores and then call Recarregar, which rebuilds what is shown.
 */
#include "ui/contribuinte.hpp"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "ui/cofre.hpp"
#include "ui/dialogos.hpp"
#include "ui/disposicao_logica.hpp"
#include "ui/grade.hpp"
#include "ui/grafico.hpp"
#include "ui/marcacao.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

const char* const kSelecioneAnoRelatorio = "Selecione um ano na lista para gerar o relatorio.";

// Card texts are sized in points because DisporCartao steps them down with setPointSize.
QFont FontePt(int pt, bool negrito = false) {
    QFont f(NomeFonte());
    f.setPointSize(pt);
    f.setBold(negrito);
    return f;
}

// The label is placed by hand and belongs to no layout, so nothing else moves or resizes it. One
// created without text gets its size when DefinirRotulo fills it.
QLabel* NovoRotulo(QWidget* pai, int x, int y, const QFont& fonte, const char* texto = "") {
    auto* l = new QLabel(ParaQt(texto), pai);
    l->setFont(fonte);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The lines of the sources and uses cards shown at the least.
constexpr int kLinhasDoCaixa = 5;

// The property that keeps a label's whole text while it shows it cut.
constexpr const char* kTextoInteiro = "textoInteiro";

// Texts written with the Windows line break show with a plain one.
void DefinirRotulo(QLabel* l, const std::string& texto) {
    // The whole text is kept in the property apart from the text shown. CortarAoLugar starts from
    // the property, so when the place grows, the text comes back instead of being cut from an
    // already cut one. The tooltip is emptied because it may still hold the previous text.
    const QString inteiro = ParaQt(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    l->setProperty(kTextoInteiro, inteiro);
    l->setText(inteiro);
    l->setToolTip(QString());
    l->adjustSize();
}

QString TextoInteiro(const QLabel* l) {
    const QVariant inteiro = l->property(kTextoInteiro);
    return inteiro.isValid() ? inteiro.toString() : l->text();
}

// A text of a card's row (DisporFaixa): the label, its designed place and
// point size, whether it is a sentence that may be cut or a figure that
// steps down, and the caption above it, which follows it.
struct TRotuloDoCartao {
    QLabel* Rotulo = nullptr;
    int X = 0;
    int Pontos = 0;
    bool Cortavel = false;
    // Null for a text without a caption, such as the verdict or the result's message.
    QLabel* Legenda = nullptr;
};

// The least point size a card's figure steps down to, and the space kept
// between two texts of a row.
constexpr int kMenorPonto = 8;
constexpr int kFolgaDoCartao = 12;

// The rectangle is far larger than any card and wrapping is not asked for, so lines break only at
// line feeds and the result is the width of the widest line.
int LarguraDoTexto(const QFont& fonte, const QString& texto) {
    return QFontMetrics(fonte).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, texto).width();
}

// The label shows its whole text cut, line by line, to `largura`, a cut line
// ending in an ellipsis and the whole text then read in its tooltip.
void CortarAoLugar(QLabel* l, int largura) {
    // The cut is measured with the label's current font, so a caller that changes the font must do
    // it first, as DisporCartao does.
    const QString inteiro = TextoInteiro(l);
    QStringList linhas = inteiro.split(QLatin1Char('\n'));
    bool cortado = false;
    for (QString& linha : linhas) {
        // Lines are cut one by one because a single elision over the joined text would treat the
        // line breaks as part of one long line.
        const QString visivel = l->fontMetrics().elidedText(linha, Qt::ElideRight, largura);
        cortado = cortado || visivel != linha;
        linha = visivel;
    }
    l->setText(linhas.join(QLatin1Char('\n')));
    l->setToolTip(cortado ? inteiro : QString());
    // The height is taken after the new text is set, since it depends on the number of lines. A
    // place with no room left gives width 0 instead of a negative one.
    l->resize(std::max(0, largura), l->sizeHint().height());
}

// Places a card's row of texts so that none sits over another: a figure too
// wide for its place steps down a point at a time until it fits (never cut:
// an amount cut short reads as another amount), a sentence is cut to its
// room; each caption follows its text and is cut to the same room.
void DisporCartao(const QWidget& cartao, const std::vector<TRotuloDoCartao>& rotulos) {
    // A card not shown has no width of its own yet: it is placed when shown.
    if (!cartao.isVisible()) return;
    // First the candidate widths of each text are measured, then DisporFaixa decides places and
    // sizes for the whole row, and only then are the labels touched. A place is matched to its
    // label by index, so both lists have to keep the same order.
    std::vector<TTextoDaFaixa> textos;
    for (const TRotuloDoCartao& r : rotulos) {
        TTextoDaFaixa t;
        t.X = r.X;
        t.Cortavel = r.Cortavel;
        QFont fonte = r.Rotulo->font();
        const QString texto = TextoInteiro(r.Rotulo);
        // A sentence contributes one width, at its designed size. A figure contributes one per
        // point size down to 8: a 20-point figure gives 13 widths, for 20, 19 and so on to 8, and
        // the position in that list is the step DisporFaixa answers with.
        for (int p = r.Pontos; p >= (r.Cortavel ? r.Pontos : kMenorPonto); --p) {
            fonte.setPointSize(p);
            t.Larguras.push_back(LarguraDoTexto(fonte, texto));
        }
        textos.push_back(t);
    }
    // The texts on the left start 16 px inside the card's inset, and the same margin is kept on
    // the right.
    const int direita = cartao.width() - RecuoDoCartao() - 16;
    const std::vector<TLugarNaFaixa> lugares = DisporFaixa(textos, direita, kFolgaDoCartao);
    for (size_t i = 0; i < rotulos.size(); ++i) {
        const TRotuloDoCartao& r = rotulos[i];
        const TLugarNaFaixa& lugar = lugares[i];
        QFont fonte = r.Rotulo->font();
        // Passo counts the points given up: a 20-point figure with step 3 is drawn at 17. Starting
        // from the designed size instead of the label's current one lets the figure grow back when
        // there is room again.
        fonte.setPointSize(r.Pontos - lugar.Passo);
        r.Rotulo->setFont(fonte);
        r.Rotulo->move(lugar.X, r.Rotulo->y());
        if (r.Cortavel) {
            CortarAoLugar(r.Rotulo, lugar.Largura);
        } else {
            r.Rotulo->setText(TextoInteiro(r.Rotulo));
            r.Rotulo->adjustSize();
        }
        if (r.Legenda) {
            // A caption may run up to 12 px before the next text, or to the card's right margin
            // for the last one. It takes no more than its own width, so a short caption is not
            // stretched over that room.
            const int fim = i + 1 < lugares.size() ? lugares[i + 1].X - kFolgaDoCartao : direita;
            r.Legenda->move(lugar.X, r.Legenda->y());
            CortarAoLugar(r.Legenda, std::min(LarguraDoTexto(r.Legenda->font(), TextoInteiro(r.Legenda)),
                                              fim - lugar.X));
        }
    }
}

// Runs `acao` whenever the watched control is shown or changes size.
class TAoRedimensionar : public QObject {
  public:
    // The watched control is the parent and frees this object, which is why the callers create it
    // without keeping the pointer. The action must therefore use nothing that is destroyed before
    // the control.
    TAoRedimensionar(QWidget* controle, std::function<void()> acao)
        : QObject(controle), acao_(std::move(acao)) {
        controle->installEventFilter(this);
    }

    // Show counts as well as Resize because DisporCartao and CortarAviso do nothing while their
    // control is hidden; the first placing happens when it appears. Returning false lets the
    // control handle the event itself.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Resize || evento->type() == QEvent::Show) acao_();
        return false;
    }

  private:
    std::function<void()> acao_;
};

// The notice under the period may name several unreadable files: a line
// wider than the band ends in an ellipsis, the whole notice in its tooltip.
void CortarAviso(QLabel* aviso, const QWidget& faixa) {
    // The same margin is kept on both sides: with the notice at x = 16, a band of 1080 px leaves
    // 1048 px for it.
    if (faixa.isVisible()) CortarAoLugar(aviso, faixa.width() - 2 * aviso->x());
}

// A button of a bar laid out from the right, its width fixed.
QPushButton* NovoBotao(QWidget* pai, const char* texto, int largura, int altura) {
    auto* b = new QPushButton(ParaQt(texto), pai);
    b->setFont(FontePx(13));
    b->setFixedSize(largura, altura);
    b->setAutoDefault(false);
    return b;
}

// The content follows the width of the area, so only vertical scrolling is left. Its layout must
// remain a QVBoxLayout that ends in the stretch: CriarGrupo casts to that type unchecked and
// inserts the cards before the last item.
QScrollArea* NovaRolagem(QWidget* pai) {
    auto* r = new QScrollArea(pai);
    r->setFrameShape(QFrame::NoFrame);
    r->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    r->setWidgetResizable(true);
    auto* conteudo = new QWidget(r);
    auto* pilha = new QVBoxLayout(conteudo);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(0);
    pilha->addStretch(1);
    r->setWidget(conteudo);
    return r;
}

// Emptying the group first makes this usable for refilling. The height is not adjusted here; the
// caller has to call DefinirAltura afterwards, since the number of lines may have changed.
void PreencherGrupo(TGrupoResumo* grupo, const std::vector<TLinhaCartao>& linhas) {
    grupo->Limpar();
    for (const TLinhaCartao& l : linhas) {
        if (l.Destaque)
            grupo->AdicionarDestaque(l.Rotulo, l.Valor);
        else
            grupo->AdicionarLinha(l.Rotulo, l.Valor);
    }
}

// A refill can leave the height as it was, in which case no resize would bring a repaint; hence
// the explicit update().
void DefinirAltura(TGrupoResumo* grupo, int altura) {
    grupo->setFixedHeight(altura);
    grupo->update();
}

// Removes characters up to the space at both ends, tabs and line breaks included: "  nota \n"
// gives "nota", and a text of blanks gives an empty one. The cast matters: where char is signed,
// the bytes of accented UTF-8 letters are negative and would be removed as if they were blanks.
std::string Aparado(const std::string& texto) {
    size_t ini = 0;
    size_t fim = texto.size();
    while (ini < fim && static_cast<unsigned char>(texto[ini]) <= ' ') ++ini;
    while (fim > ini && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
    return texto.substr(ini, fim - ini);
}

// The situation column draws its text as a chip over the row's background.
class TDelegadoSituacao : public QStyledItemDelegate {
  public:
    // The form is both the delegate's parent and its source of colours and years, so the delegate
    // reads the current Serie each time it paints.
    TDelegadoSituacao(TFormContribuinte* form) : QStyledItemDelegate(form), form_(form) {}

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& indice) const override {
        const int linha = indice.row();
        // Cells that are not a year's situation are drawn the usual way. The check of the row also
        // protects the index into Serie below.
        if (indice.column() != 2 || indice.parent().isValid() || linha < 0 || linha >= AnosDaSerie) {
            QStyledItemDelegate::paint(pintor, opcao, indice);
            return;
        }
        const TPaleta& p = form_->Paleta;
        const TAnoDaSerie& ano = form_->Serie[static_cast<size_t>(linha)];
        // The base painting is skipped for this cell, so its background, including the one of a
        // selected row, has to be painted here.
        const QColor fundo = (opcao.state & QStyle::State_Selected) ? p.Selecao : p.Superficie;
        pintor->fillRect(opcao.rect, fundo);
        // This colour stands for the tones without a case of their own below, ttAtencao and
        // ttTexto.
        QColor chip = p.Atencao;
        switch (TomSituacaoAno(ano)) {
            case TTomTexto::ttSecundario:
                chip = p.TextoSecundario;
                break;
            case TTomTexto::ttSucesso:
                chip = p.Sucesso;
                break;
            case TTomTexto::ttErro:
                chip = p.Erro;
                break;
            default:
                break;
        }
        // The painter is shared with the cells drawn next, which would inherit the font and the
        // clip without the save and restore.
        pintor->save();
        pintor->setFont(opcao.font);
        // A chip never paints over the next column.
        pintor->setClipRect(opcao.rect);
        // The chip is centred as 18 px high: a row of 24 px leaves (24 - 18) / 2 = 3 px above it.
        DesenharChip(*pintor, opcao.rect.left() + 8, opcao.rect.top() + (opcao.rect.height() - 18) / 2,
                     indice.data().toString(), fundo, chip, p.TextoSobreDestaque);
        pintor->restore();
    }

    // A row is at least as high as a chip with a pixel above and below, so
    // the chips of neighbouring years never touch.
    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        QSize s = QStyledItemDelegate::sizeHint(opcao, indice);
        s.setHeight(std::max(s.height(), 20));
        return s;
    }

  private:
    TFormContribuinte* form_;
};

// The designed widths of the series grid add up to more than a window of
// 1400 px holds, while most of their columns hold short amounts: each column
// is as wide as its title or its widest cell, with 8 px on either side. The
// situation column holds at least its widest chip, "Transmitida em dd/mm/aaaa".
void AjustarColunasSerie(QTreeWidget& grade) {
    const QFontMetrics celula(grade.font());
    const int chipMaisLargo = LarguraChip(celula, ParaQt("Transmitida em 00/00/0000"));
    // The 16 is the 8 px on either side of the text. The situation column is measured as a chip,
    // because that is how TDelegadoSituacao draws it and a chip's width is not that of its bare
    // text.
    AjustarColunasAoConteudo(grade, 16, [&](int coluna, const QString& texto) {
        if (coluna == 2) return std::max(chipMaisLargo, LarguraChip(celula, texto));
        return celula.horizontalAdvance(texto);
    });
}

// The findings list: the column of what was found takes the row's free width
// and never gets narrower than this; every other column is as wide as its
// designed width or its widest cell, so "Onde" and the codes show whole.
constexpr int kColunaEncontrado = 4;
constexpr int kMinimoEncontrado = 240;

// Each width starts again from the designed one instead of the current one, so a column widened by
// one year's long text narrows again when another year is shown.
void AjustarColunasPendencias(QTableWidget& lista) {
    const QFontMetrics celula(lista.font());
    const auto& colunas = ColunasPendencias();
    for (int c = 0; c < lista.columnCount() && c < static_cast<int>(colunas.size()); ++c) {
        // This column is left to ExpandirColuna, set up in ConstruirAbaPendencias; a width set
        // here would compete with it.
        if (c == kColunaEncontrado) continue;
        int w = colunas[static_cast<size_t>(c)].Largura;
        for (int linha = 0; linha < lista.rowCount(); ++linha)
            if (const QTableWidgetItem* item = lista.item(linha, c))
                w = std::max(w, celula.horizontalAdvance(item->text()) + 16);
        lista.setColumnWidth(c, w);
    }
}

}  // namespace

// Turns the order round: Serie has the newest year first and the chart gets the oldest first. With
// five years, k = 0 reads index 4 and k = 4 reads index 0. Years without data or unreadable still
// give a point, marked as such, so the chart keeps one place per year.
TSerieGrafico PontosDoGrafico(const TSerieContribuinte& serie) {
    TSerieGrafico pontos;
    for (int k = 0; k < AnosDaSerie; ++k) {
        const TAnoDaSerie& ano = serie[static_cast<size_t>(AnosDaSerie - 1 - k)];
        TPontoGrafico p;
        p.Ano = ano.AnoBase;
        p.SemDados = !ano.ComDados();
        p.Ilegivel = ano.Ilegivel();
        p.Bens = ano.Bens;
        p.Dividas = ano.Dividas;
        p.Patrimonio = ano.PatrimonioLiquido;
        pontos.push_back(p);
    }
    return pontos;
}

// An exception in Inicializar frees the window through the local pointer. The window frees itself
// when closed, so a caller that shows it has to give up the ownership of this pointer, or it would
// be deleted twice.
std::unique_ptr<TFormContribuinte> TFormContribuinte::Criar(QWidget* dono, const TRaizPrograma& raiz,
                                                            const TCpf& cpf, const std::string& nome,
                                                            int exercicio) {
    auto form = std::make_unique<TFormContribuinte>(raiz, dono);
    form->Inicializar(cpf, nome, exercicio);
    return form;
}

TFormContribuinte::TFormContribuinte(TRaizPrograma raiz, QWidget* dono)
    : QWidget(dono), Paleta(ObterPaleta()), raiz_(std::move(raiz)), FS(raiz_.FS) {
    // NovaMarcacao runs its dialog through this function, so replacing it answers the dialog
    // without showing it.
    ExecutarModal = [](QDialog& d) { return d.exec(); };
    setWindowTitle(ParaQt("Contribuinte"));
    setFont(FontePx(13));
    resize(1080, 520);
    // Closing frees the window (and its MDI frame, which frees itself too).
    setAttribute(Qt::WA_DeleteOnClose);
}

TFormContribuinte::~TFormContribuinte() = default;

QSize TFormContribuinte::sizeHint() const {
    return TamanhoNaAreaMdi(*this, {1080, 520});
}

// The loader, the silences and the marks take their time from here, so replacing Relogio changes
// the moment for all three.
double TFormContribuinte::Agora() const {
    return Relogio ? Relogio() : AgoraLocal();
}

// The order matters: the controls must exist before the labels are filled, the loader before
// CarregarSerie, and the grid needs its rows before AjustarAlturas measures one. Meant to run once
// per window, since it builds the layout.
void TFormContribuinte::Inicializar(const TCpf& cpf, const std::string& nome, int exercicio) {
    Cpf = cpf;
    Nome = nome;
    Exercicio = exercicio;
    carregador_ = std::make_unique<TCarregadorContribuinte>(FS, raiz_.Armazem, raiz_.PastaPgd());
    // The lambda asks Agora on each call, so a Relogio set after this point still takes effect in
    // the loader. It keeps a pointer to the window, which owns the loader.
    carregador_->Relogio = [this] { return Agora(); };

    ConstruirLayout();
    setWindowTitle(ParaQt("Contribuinte — " + Nome));
    DefinirRotulo(LblNome, Nome);
    DefinirRotulo(LblCpf, "CPF " + Cpf.Formatado());
    AplicarAparencia();
    InstalarTeclaAjuda(this, "ficha");

    CarregarSerie();
    PreencherGrade();
    AjustarAlturas();
    // Selecting the row already fills the tabs through the selection signal. The calls that follow
    // also cover a grid without rows, where no signal comes.
    if (GradeSerie->topLevelItemCount() > 0) SelecionarAno(0);
    MostrarCaixa();
    MostrarPendencias();
    MostrarGrafico();
}

// ---- Layout ----

void TFormContribuinte::ConstruirLayout() {
    // From top to bottom: the band with name and period (96 px), the bar of buttons (44 px), and
    // the splitter, which takes the rest.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    Faixa = new QWidget(this);
    Faixa->setFixedHeight(96);
    LblNome = NovoRotulo(Faixa, 16, 12, FontePx(21, true));
    LblCpf = NovoRotulo(Faixa, 16, 44, FontePx(13));
    LblPeriodo = NovoRotulo(Faixa, 236, 44, FontePx(13));
    LblAviso = NovoRotulo(Faixa, 16, 64, FontePx(11));
    new TAoRedimensionar(Faixa, [this] { CortarAviso(LblAviso, *Faixa); });
    raiz->addWidget(Faixa);

    BarraAcoes = new QWidget(this);
    BarraAcoes->setFixedHeight(44);
    auto* barra = new QHBoxLayout(BarraAcoes);
    barra->setContentsMargins(6, 6, 6, 6);
    barra->setSpacing(6);
    barra->addStretch(1);
    BtnFechar = NovoBotao(BarraAcoes, "Fechar", 90, 32);
    BtnRelPreparacao = NovoBotao(BarraAcoes, "Preparacao", 110, 32);
    BtnImprimirTudo = NovoBotao(BarraAcoes, "Imprimir tudo", 120, 32);
    BtnCofre = NovoBotao(BarraAcoes, "Cofre de backup", 130, 32);
    BtnRelCaixa = NovoBotao(BarraAcoes, "Analise de caixa", 130, 32);
    BtnRelPatrimonio = NovoBotao(BarraAcoes, "Evolucao patrimonial", 150, 32);
    for (QPushButton* b :
         {BtnFechar, BtnRelPreparacao, BtnImprimirTudo, BtnCofre, BtnRelCaixa, BtnRelPatrimonio})
        barra->addWidget(b);
    raiz->addWidget(BarraAcoes);

    // The series card and the tabs share the rest; the splitter lets the
    // user give the card more or less of it.
    DivisorSerie = new QSplitter(Qt::Vertical, this);
    DivisorSerie->setHandleWidth(5);
    // Keeps the user from dragging the card or the tabs down to nothing, where they would be hard
    // to find again.
    DivisorSerie->setChildrenCollapsible(false);
    raiz->addWidget(DivisorSerie, 1);

    CartaoSerie = new TPainelCartao(DivisorSerie);
    auto* cartao = new QVBoxLayout(CartaoSerie);
    const int recuo = RecuoDoCartao();
    // AjustarAlturas counts these margins with the same numbers; a change here has to be made
    // there too, or the card's least height no longer suits its rows.
    cartao->setContentsMargins(recuo + 8, recuo + 8, recuo + 8, recuo + 13);
    GradeSerie = new QTreeWidget(CartaoSerie);
    GradeSerie->setRootIsDecorated(false);
    GradeSerie->setUniformRowHeights(true);
    GradeSerie->setSelectionMode(QAbstractItemView::SingleSelection);
    GradeSerie->setSelectionBehavior(QAbstractItemView::SelectRows);
    GradeSerie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GradeSerie->setFrameShape(QFrame::NoFrame);
    GradeSerie->setAllColumnsShowFocus(true);
    const auto& colunas = ColunasSerie();
    GradeSerie->setColumnCount(static_cast<int>(colunas.size()));
    QStringList titulos;
    for (const TColunaSerie& c : colunas) titulos << ParaQt(c.Titulo);
    GradeSerie->setHeaderLabels(titulos);
    // The columns are sized to their contents by AjustarColunasSerie; a stretching last column
    // would override its own width.
    GradeSerie->header()->setStretchLastSection(false);
    for (size_t c = 0; c < colunas.size(); ++c) {
        GradeSerie->setColumnWidth(static_cast<int>(c), colunas[c].Largura);
        GradeSerie->headerItem()->setTextAlignment(
            static_cast<int>(c), (colunas[c].Direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // The number 2 is repeated in the delegate's paint and in AjustarColunasSerie, so moving the
    // situation column in ColunasSerie means changing all three.
    GradeSerie->setItemDelegateForColumn(2, new TDelegadoSituacao(this));
    cartao->addWidget(GradeSerie);
    // Comes from the mouse, the keyboard and SelecionarAno alike. PreencherGrade and Recarregar
    // block it while they rebuild the rows.
    connect(GradeSerie, &QTreeWidget::itemSelectionChanged, this,
            [this] { Protegido([this] { AoSelecionarAno(); }); });

    PainelAbas = new QWidget(DivisorSerie);
    auto* painel = new QVBoxLayout(PainelAbas);
    painel->setContentsMargins(0, 0, 0, 0);
    Abas = new QTabWidget(PainelAbas);
    painel->addWidget(Abas);
    // The order of these calls is the order of the tabs, with the chart added last. Abas has to
    // exist by now, because each builder adds its own page to it.
    ConstruirAbaCaixa();
    ConstruirAbaImposto();
    ConstruirAbaPendencias();
    auto* abaGrafico = new QWidget(Abas);
    auto* grafico = new QVBoxLayout(abaGrafico);
    grafico->setContentsMargins(0, 0, 0, 0);
    Grafico = new TGraficoEvolucao(abaGrafico);
    grafico->addWidget(Grafico);
    Abas->addTab(abaGrafico, ParaQt("Evolucao patrimonial"));

    DivisorSerie->addWidget(CartaoSerie);
    DivisorSerie->addWidget(PainelAbas);
    DivisorSerie->setStretchFactor(1, 1);
    // At the designed height of 520 the tabs get 520 - 96 - 44 - 200 = 180 px. These are starting
    // shares: the splitter adapts them to the real height and to the minimums set by
    // AjustarAlturas.
    DivisorSerie->setSizes({200, 520 - 96 - 44 - 200});

    // Escape works as the cancel button.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut answers only while the focus is in this window or one of its children, so
    // several taxpayer windows open at once do not compete for Escape.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { Protegido([this] { AoClicarFechar(); }); });

    connect(BtnFechar, &QPushButton::clicked, this, [this] { Protegido([this] { AoClicarFechar(); }); });
    connect(BtnRelPreparacao, &QPushButton::clicked, this, &TFormContribuinte::AoClicarRelPreparacao);
    connect(BtnImprimirTudo, &QPushButton::clicked, this, &TFormContribuinte::AoClicarImprimirTudo);
    connect(BtnCofre, &QPushButton::clicked, this, &TFormContribuinte::AoClicarCofre);
    connect(BtnRelCaixa, &QPushButton::clicked, this, &TFormContribuinte::AoClicarRelCaixa);
    connect(BtnRelPatrimonio, &QPushButton::clicked, this, &TFormContribuinte::AoClicarRelPatrimonio);
    // A client area smaller than the window's least size scrolls the window's
    // page rather than pushing the window past the area.
    EnvolverEmRolagem(*this);
}

void TFormContribuinte::AjustarAlturas() {
    // The series card shows the five years and the cash cards five lines
    // each on any screen: a lower window scrolls its page rather than show
    // fewer (the splitter under the card still lets the user trade them).
    const int recuo = RecuoDoCartao();
    // An empty grid reports -1 as its row height; the font's height then stands in for it.
    const int linha = std::max(GradeSerie->sizeHintForRow(0), QFontMetrics(GradeSerie->font()).height());
    // What the card needs besides its rows: the margins of its layout, the grid's frame, the
    // header and a horizontal scroll bar. The bar is counted even when it is not shown, so its
    // appearing does not hide the last year.
    const int fixo = (recuo + 8) + (recuo + 13) + 2 * GradeSerie->frameWidth() +
                     GradeSerie->header()->sizeHint().height() +
                     GradeSerie->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, GradeSerie);
    CartaoSerie->setMinimumHeight(AlturaParaLinhas(AnosDaSerie, linha, fixo));
    for (QScrollArea* r : {RolagemReceitas, RolagemDespesas})
        r->setMinimumHeight(AlturaParaLinhas(kLinhasDoCaixa, TGrupoResumo::AlturaDaLinha,
                                             TGrupoResumo::AlturaDoTitulo + 2 * r->frameWidth()));
}

TGrupoResumo* TFormContribuinte::CriarGrupo(QWidget* pai, const char* titulo) {
    // Cards stack in creation order, above the stretch at the end.
    auto* pilha = static_cast<QVBoxLayout*>(pai->layout());
    // The palette's colours are copied into the group once, here. The height stays 0 until
    // MostrarCaixa has filled the group and measured it.
    auto* g = new TGrupoResumo(pai);
    g->Titulo = titulo;
    g->CorFundo = Paleta.Superficie;
    g->CorTitulo = Paleta.Destaque;
    g->CorTexto = Paleta.Texto;
    g->CorCaixaValor = Paleta.Fundo;
    g->CorLinha = Paleta.Borda;
    g->CorRealce = Paleta.Selecao;
    g->setFixedHeight(0);
    // The last item is the stretch. With one card present the count is 2, so the next card goes in
    // at 1, between that card and the stretch.
    pilha->insertWidget(pilha->count() - 1, g);
    return g;
}

void TFormContribuinte::ConstruirAbaCaixa() {
    auto* aba = new QWidget(Abas);
    auto* pilha = new QVBoxLayout(aba);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(0);
    const int recuo = RecuoDoCartao();

    LblTituloCaixa = new QLabel(ParaQt("Analise de caixa"), aba);
    LblTituloCaixa->setFont(FontePt(10, true));
    LblTituloCaixa->setContentsMargins(6, 6, 6, 6);
    pilha->addWidget(LblTituloCaixa);

    DivisorCaixa = new QSplitter(Qt::Horizontal, aba);
    DivisorCaixa->setHandleWidth(5);
    DivisorCaixa->setChildrenCollapsible(false);
    RolagemReceitas = NovaRolagem(DivisorCaixa);
    RolagemDespesas = NovaRolagem(DivisorCaixa);
    DivisorCaixa->addWidget(RolagemReceitas);
    DivisorCaixa->addWidget(RolagemDespesas);
    DivisorCaixa->setStretchFactor(1, 1);
    // Starting widths only; with the stretch factor on the right column, extra width goes there.
    DivisorCaixa->setSizes({520, 555});
    pilha->addWidget(DivisorCaixa, 1);

    CartaoSaldo = new TPainelCartao(aba);
    CartaoSaldo->setFixedHeight(84);
    // The horizontal places and point sizes of this card are repeated in DisporCartaoSaldo, which
    // puts the texts there again on each resize. Both have to be changed together; the vertical
    // places are set only here.
    LblRotuloSaldo = NovoRotulo(CartaoSaldo, recuo + 16, recuo + 8, FontePt(8));
    LblSaldo = NovoRotulo(CartaoSaldo, recuo + 16, recuo + 22, FontePt(20, true));
    LblRotuloMedia = NovoRotulo(CartaoSaldo, recuo + 300, recuo + 8, FontePt(8), "Media do saldo por mes");
    LblMedia = NovoRotulo(CartaoSaldo, recuo + 300, recuo + 24, FontePt(16, true));
    LblVeredito = NovoRotulo(CartaoSaldo, recuo + 540, recuo + 28, FontePt(8));
    pilha->addWidget(CartaoSaldo);
    new TAoRedimensionar(CartaoSaldo, [this] { DisporCartaoSaldo(); });

    GrupoReceitas = CriarGrupo(RolagemReceitas->widget(), "Receitas");
    GrupoDespesas = CriarGrupo(RolagemDespesas->widget(), "Despesas");
    Abas->addTab(aba, ParaQt("Analise de caixa"));
}

void TFormContribuinte::ConstruirAbaImposto() {
    auto* aba = new QWidget(Abas);
    auto* pilha = new QVBoxLayout(aba);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(0);
    const int recuo = RecuoDoCartao();

    DivisorImposto = new QSplitter(Qt::Horizontal, aba);
    DivisorImposto->setHandleWidth(5);
    DivisorImposto->setChildrenCollapsible(false);
    RolagemImpostoEsquerda = NovaRolagem(DivisorImposto);
    RolagemImpostoDireita = NovaRolagem(DivisorImposto);
    DivisorImposto->addWidget(RolagemImpostoEsquerda);
    DivisorImposto->addWidget(RolagemImpostoDireita);
    DivisorImposto->setStretchFactor(1, 1);
    DivisorImposto->setSizes({520, 555});
    pilha->addWidget(DivisorImposto, 1);

    CartaoResultado = new TPainelCartao(aba);
    CartaoResultado->setFixedHeight(92);
    // As in the cash tab, DisporCartaoResultado repeats these horizontal places and sizes.
    LblTituloResultado = NovoRotulo(CartaoResultado, recuo + 16, recuo + 8, FontePt(8));
    LblValorResultado = NovoRotulo(CartaoResultado, recuo + 16, recuo + 22, FontePt(20, true));
    LblMensagemResultado = NovoRotulo(CartaoResultado, recuo + 320, recuo + 26, FontePt(10));
    pilha->addWidget(CartaoResultado);
    new TAoRedimensionar(CartaoResultado, [this] { DisporCartaoResultado(); });

    // Each column stacks its cards in the order they are created: income with the tax due below it
    // on the left, deductions with the tax paid below them on the right.
    GrupoRendimentos = CriarGrupo(RolagemImpostoEsquerda->widget(), "Rendimentos tributaveis");
    GrupoDeducoes = CriarGrupo(RolagemImpostoDireita->widget(), "Deducoes");
    GrupoImpostoDevido = CriarGrupo(RolagemImpostoEsquerda->widget(), "Imposto devido");
    GrupoImpostoPago = CriarGrupo(RolagemImpostoDireita->widget(), "Imposto pago");
    Abas->addTab(aba, ParaQt("Calculo do imposto"));
}

void TFormContribuinte::ConstruirAbaPendencias() {
    AbaPendencias = new QWidget(Abas);
    auto* pilha = new QVBoxLayout(AbaPendencias);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(0);

    BarraPendencias = new QWidget(AbaPendencias);
    BarraPendencias->setFixedHeight(34);
    // The summary is placed by hand and is not part of the bar's layout, whose leading stretch
    // pushes the buttons to the right and leaves the left side free for it.
    LblResumoPendencias = NovoRotulo(BarraPendencias, 16, 9, FontePt(10));
    auto* barra = new QHBoxLayout(BarraPendencias);
    barra->setContentsMargins(4, 4, 4, 4);
    barra->setSpacing(8);
    barra->addStretch(1);
    BtnNovaMarcacao = NovoBotao(BarraPendencias, "Nova marcacao...", 140, 26);
    BtnConcluir = NovoBotao(BarraPendencias, "Concluir", 110, 26);
    BtnSilenciar = NovoBotao(BarraPendencias, "Silenciar com nota...", 150, 26);
    BtnReabrir = NovoBotao(BarraPendencias, "Reabrir", 110, 26);
    for (QPushButton* b : {BtnNovaMarcacao, BtnConcluir, BtnSilenciar, BtnReabrir}) barra->addWidget(b);
    pilha->addWidget(BarraPendencias);

    ListaPendencias = new QTableWidget(AbaPendencias);
    const auto& colunas = ColunasPendencias();
    ListaPendencias->setColumnCount(static_cast<int>(colunas.size()));
    QStringList titulos;
    for (const TColunaSerie& c : colunas) titulos << ParaQt(c.Titulo);
    ListaPendencias->setHorizontalHeaderLabels(titulos);
    for (size_t c = 0; c < colunas.size(); ++c)
        ListaPendencias->setColumnWidth(static_cast<int>(c), colunas[c].Largura);
    ListaPendencias->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListaPendencias->verticalHeader()->hide();
    ListaPendencias->setShowGrid(true);
    ListaPendencias->setSelectionMode(QAbstractItemView::SingleSelection);
    ListaPendencias->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListaPendencias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListaPendencias->setFrameShape(QFrame::NoFrame);
    ListaPendencias->horizontalHeader()->setStretchLastSection(false);
    // What was found takes the rest of the row, however wide the window.
    ExpandirColuna(*ListaPendencias, *ListaPendencias->horizontalHeader(), kColunaEncontrado,
                   kMinimoEncontrado);
    pilha->addWidget(ListaPendencias, 1);
    Abas->addTab(AbaPendencias, ParaQt("Pendencias"));

    connect(BtnReabrir, &QPushButton::clicked, this, &TFormContribuinte::AoReabrir);
    connect(BtnSilenciar, &QPushButton::clicked, this, &TFormContribuinte::AoSilenciar);
    connect(BtnConcluir, &QPushButton::clicked, this, &TFormContribuinte::AoConcluir);
    connect(BtnNovaMarcacao, &QPushButton::clicked, this, &TFormContribuinte::AoNovaMarcacao);
}

// Gives the controls their fixed colours and needs the layout built. Figures and messages whose
// colour depends on the year are painted later, in MostrarCaixa.
void TFormContribuinte::AplicarAparencia() {
    AplicarFonte(this);
    PintarFundo(this, Paleta.Fundo, true);
    PintarTexto(this, Paleta.Texto);
    PintarFundo(Faixa, Paleta.Superficie, true);
    PintarFundo(BarraAcoes, Paleta.Superficie, true);
    PintarTexto(LblNome, Paleta.Texto);
    for (QLabel* l : {LblCpf, LblPeriodo, LblAviso}) PintarTexto(l, Paleta.TextoSecundario);
    for (TPainelCartao* c : {CartaoSerie, CartaoSaldo, CartaoResultado}) {
        c->CorFundo = Paleta.Fundo;
        c->CorCartao = Paleta.Superficie;
        c->CorBorda = Paleta.Borda;
    }
    PintarFundo(GradeSerie, Paleta.Superficie, true);
    PintarTexto(GradeSerie, Paleta.Texto);
    // The selected row takes the same colour as the situation chip's cell.
    QPalette selecao = GradeSerie->palette();
    selecao.setColor(QPalette::Highlight, Paleta.Selecao);
    selecao.setColor(QPalette::HighlightedText, Paleta.Texto);
    GradeSerie->setPalette(selecao);
    PintarFundo(PainelAbas, Paleta.Fundo, true);
    PintarTexto(LblTituloCaixa, Paleta.Texto);
    // The scroll area and the widget inside it paint their own backgrounds, so both need the
    // colour.
    for (QScrollArea* r : {RolagemReceitas, RolagemDespesas, RolagemImpostoEsquerda, RolagemImpostoDireita}) {
        PintarFundo(r, Paleta.Superficie, true);
        PintarFundo(r->widget(), Paleta.Superficie, true);
    }
    for (QLabel* l : {LblRotuloSaldo, LblRotuloMedia, LblTituloResultado})
        PintarTexto(l, Paleta.TextoSecundario);
    PintarFundo(BarraPendencias, Paleta.Fundo, true);
    PintarTexto(LblResumoPendencias, Paleta.Texto);
    PintarFundo(ListaPendencias, Paleta.Superficie, true);
    PintarTexto(ListaPendencias, Paleta.Texto);
}

// The switch has no default on purpose of its form: every tone is listed, so a compiler can point
// out a newly added one. The secondary colour after it also serves a value outside the
// enumeration.
QColor TFormContribuinte::CorDoTom(TTomTexto tom) const {
    switch (tom) {
        case TTomTexto::ttTexto:
            return Paleta.Texto;
        case TTomTexto::ttSucesso:
            return Paleta.Sucesso;
        case TTomTexto::ttAtencao:
            return Paleta.Atencao;
        case TTomTexto::ttErro:
            return Paleta.Erro;
        case TTomTexto::ttSecundario:
            break;
    }
    return Paleta.TextoSecundario;
}

// ---- The series ----

void TFormContribuinte::CarregarSerie() {
    // The busy cursor lasts until the function returns. Only Serie and the two texts of the band
    // change here; the caller has to refill the grid and the tabs, which otherwise still show the
    // previous series.
    TCursorOcupado ocupado;
    Serie = carregador_->Carregar(Cpf, Exercicio);
    DefinirRotulo(LblPeriodo, TextoPeriodo(Serie));
    DefinirRotulo(LblAviso, TextoAvisoSerie(Serie));
    // DefinirRotulo has just put the whole text back, so it is cut again. Before the window is
    // shown this does nothing, and the band's Show event does the cutting.
    CortarAviso(LblAviso, *Faixa);
}

void TFormContribuinte::PreencherGrade() {
    // Refilling is not a choice of the user: the tabs follow once, afterwards.
    const QSignalBlocker bloqueio(GradeSerie);
    GradeSerie->clear();
    const auto& colunas = ColunasSerie();
    for (const TAnoDaSerie& ano : Serie) {
        const auto celulas = CelulasSerie(ano);
        // Creating the item with the grid as parent appends it, which keeps row i equal to
        // Serie[i]. IndiceSelecionado and the situation delegate depend on that.
        auto* item = new QTreeWidgetItem(GradeSerie);
        for (size_t c = 0; c < celulas.size(); ++c) {
            item->setText(static_cast<int>(c), ParaQt(celulas[c]));
            item->setTextAlignment(static_cast<int>(c),
                                   (colunas[c].Direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
    }
    AjustarColunasSerie(*GradeSerie);
}

// Gives -1 without a selection, a value the callers test before using it as an index.
int TFormContribuinte::IndiceSelecionado() const {
    const QList<QTreeWidgetItem*> itens = GradeSerie->selectedItems();
    if (itens.isEmpty()) return -1;
    return GradeSerie->indexOfTopLevelItem(itens.front());
}

// An index without a row gives a null item and changes nothing. Otherwise the selection signal
// follows, unless the caller has blocked it.
void TFormContribuinte::SelecionarAno(int indice) {
    QTreeWidgetItem* item = GradeSerie->topLevelItem(indice);
    if (!item) return;
    GradeSerie->setCurrentItem(item);
    item->setSelected(true);
}

// Hands out a copy of the year. Only a missing selection is explained to the user; a row beyond
// the series is refused silently.
bool TFormContribuinte::AnoSelecionado(TAnoDaSerie& ano) {
    const int i = IndiceSelecionado();
    if (i < 0) {
        Dialogos().Informar(kSelecioneAnoRelatorio);
        return false;
    }
    if (i >= AnosDaSerie) return false;
    ano = Serie[static_cast<size_t>(i)];
    return true;
}

void TFormContribuinte::AoSelecionarAno() {
    // When the selection is merely lost, the tabs keep showing the last year chosen.
    if (IndiceSelecionado() < 0) return;
    MostrarCaixa();
    MostrarPendencias();
}

void TFormContribuinte::Recarregar() {
    // The row is remembered by position before PreencherGrade clears the selection; without one,
    // the first row is taken.
    const int k = std::max(IndiceSelecionado(), 0);
    CarregarSerie();
    PreencherGrade();
    if (k < GradeSerie->topLevelItemCount()) {
        // The signal is held back because the tabs are refilled just below; otherwise the same
        // work would be done twice.
        const QSignalBlocker bloqueio(GradeSerie);
        SelecionarAno(k);
    }
    MostrarCaixa();
    MostrarPendencias();
    MostrarGrafico();
}

// Independent of the selected row, which is why it is called after loading and not from
// AoSelecionarAno.
void TFormContribuinte::MostrarGrafico() {
    Grafico->DefinirDados(Paleta, PontosDoGrafico(Serie), TituloGraficoSerie(Serie));
}

// ---- Cash analysis and tax calculation ----

void TFormContribuinte::MostrarCaixa() {
    const int i = IndiceSelecionado();
    // With no row selected the cards are filled from this value-initialised year, so no figures of
    // an earlier selection remain. It is declared outside the branches because ano keeps pointing
    // to it until the end.
    TAnoDaSerie vazio{};
    const TAnoDaSerie* ano = &vazio;
    if (i < 0) {
        DefinirRotulo(LblTituloCaixa, TituloCaixa(nullptr));
    } else if (i < AnosDaSerie) {
        ano = &Serie[static_cast<size_t>(i)];
        DefinirRotulo(LblTituloCaixa, TituloCaixa(ano));
    } else {
        return;
    }
    const TAnoDaSerie& a = *ano;

    PreencherGrupo(GrupoReceitas, LinhasReceitas(a.Caixa));
    // The height can be asked for only after the lines are in, since it depends on them.
    DefinirAltura(GrupoReceitas, GrupoReceitas->AlturaNecessaria());
    PreencherGrupo(GrupoDespesas, LinhasDespesas(a.Caixa));
    DefinirAltura(GrupoDespesas, GrupoDespesas->AlturaNecessaria());

    // The first cards of both columns take the same height, so they line up.
    PreencherGrupo(GrupoRendimentos, LinhasRendimentos(a.Resumo));
    PreencherGrupo(GrupoDeducoes, LinhasDeducoes(a.Resumo));
    // If one needs 120 px and the other 150, both get 150, and the cards below them then start at
    // the same height too.
    const int alto = std::max(GrupoRendimentos->AlturaNecessaria(), GrupoDeducoes->AlturaNecessaria());
    DefinirAltura(GrupoRendimentos, alto);
    DefinirAltura(GrupoDeducoes, alto);
    PreencherGrupo(GrupoImpostoDevido, LinhasImpostoDevido(a.Resumo));
    DefinirAltura(GrupoImpostoDevido, GrupoImpostoDevido->AlturaNecessaria());
    PreencherGrupo(GrupoImpostoPago, LinhasImpostoPago(a.Resumo));
    DefinirAltura(GrupoImpostoPago, GrupoImpostoPago->AlturaNecessaria());

    // The class has a member control with the same name as this function, so the namespace has to
    // be written out; the same goes for CartaoSaldo below.
    const TCartaoResultado resultado = quenvar::CartaoResultado(a);
    DefinirRotulo(LblTituloResultado, resultado.Titulo);
    DefinirRotulo(LblValorResultado, resultado.Valor);
    PintarTexto(LblValorResultado, CorDoTom(resultado.TomValor));
    DefinirRotulo(LblMensagemResultado, resultado.Mensagem);
    PintarTexto(LblMensagemResultado, CorDoTom(resultado.TomMensagem));

    const TCartaoSaldo saldo = quenvar::CartaoSaldo(a);
    DefinirRotulo(LblRotuloSaldo, saldo.Rotulo);
    DefinirRotulo(LblSaldo, saldo.Saldo);
    DefinirRotulo(LblMedia, saldo.Media);
    PintarTexto(LblSaldo, CorDoTom(saldo.TomValores));
    PintarTexto(LblMedia, CorDoTom(saldo.TomValores));
    DefinirRotulo(LblVeredito, saldo.Veredito);
    PintarTexto(LblVeredito, CorDoTom(saldo.TomVeredito));
    // The new texts were set whole and in the font of the previous year's fit. Placing the rows
    // again chooses sizes and cuts for the new amounts.
    DisporCartaoResultado();
    DisporCartaoSaldo();
}

void TFormContribuinte::DisporCartaoSaldo() {
    const int recuo = RecuoDoCartao();
    // Entries go from left to right, since DisporCartao takes the next entry's place as the limit
    // of a caption. The two amounts may shrink but are not cut; only the verdict may be.
    DisporCartao(*CartaoSaldo, {{LblSaldo, recuo + 16, 20, false, LblRotuloSaldo},
                                {LblMedia, recuo + 300, 16, false, LblRotuloMedia},
                                {LblVeredito, recuo + 540, 8, true, nullptr}});
}

void TFormContribuinte::DisporCartaoResultado() {
    const int recuo = RecuoDoCartao();
    DisporCartao(*CartaoResultado, {{LblValorResultado, recuo + 16, 20, false, LblTituloResultado},
                                    {LblMensagemResultado, recuo + 320, 10, true, nullptr}});
}

// ---- Pending items ----

void TFormContribuinte::MostrarPendencias() {
    ListaPendencias->clearContents();
    ListaPendencias->setRowCount(0);
    LinhasPendencias.clear();
    // The list is emptied and the buttons are disabled before anything else, so the early return
    // below leaves no row or action from the year shown before.
    for (QPushButton* b : {BtnSilenciar, BtnReabrir, BtnConcluir}) b->setEnabled(false);
    // Looked up instead of written as a number, so the tab's title still goes to the right page if
    // the order of the tabs changes.
    const int indiceAba = Abas->indexOf(AbaPendencias);

    const int i = IndiceSelecionado();
    if (i >= AnosDaSerie) return;
    // Null means that no year is selected; CabecalhoPendencias receives it and still supplies the
    // texts for the summary and the tab.
    const TAnoDaSerie* ano = i < 0 ? nullptr : &Serie[static_cast<size_t>(i)];
    const TCabecalhoPendencias cabecalho =
        CabecalhoPendencias(ano, static_cast<int>(carregador_->Motor().Regras().size()));
    if (ano && ano->ComDados()) {
        // A copy in the order the rows are filled: OcorrenciaSelecionada uses a row's number as
        // the index into it.
        LinhasPendencias = ano->Regras.Ocorrencias;
        const auto& colunas = ColunasPendencias();
        ListaPendencias->setRowCount(static_cast<int>(LinhasPendencias.size()));
        for (size_t linha = 0; linha < LinhasPendencias.size(); ++linha) {
            const auto celulas = CelulasPendencia(LinhasPendencias[linha]);
            for (size_t c = 0; c < celulas.size(); ++c) {
                auto* item = new QTableWidgetItem(ParaQt(celulas[c]));
                item->setTextAlignment((colunas[c].Direita ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter);
                // A text longer than its column still reads whole under the mouse.
                item->setToolTip(item->text());
                ListaPendencias->setItem(static_cast<int>(linha), static_cast<int>(c), item);
            }
        }
    }
    // Runs for an empty list too, which brings the columns back to their designed widths.
    AjustarColunasPendencias(*ListaPendencias);
    DefinirRotulo(LblResumoPendencias, cabecalho.Resumo);
    Abas->setTabText(indiceAba, ParaQt(cabecalho.Aba));
    for (QPushButton* b : {BtnSilenciar, BtnReabrir, BtnConcluir}) b->setEnabled(cabecalho.AcoesHabilitadas);
}

bool TFormContribuinte::OcorrenciaSelecionada(TOcorrencia& oc) {
    // Whole rows are selected, one at a time, so the items returned are the cells of a single row
    // and the first is enough to find it.
    const QList<QTableWidgetItem*> itens = ListaPendencias->selectedItems();
    if (itens.isEmpty()) {
        Dialogos().Informar("Selecione uma pendencia na lista.");
        return false;
    }
    const int linha = itens.front()->row();
    if (linha < 0 || linha >= static_cast<int>(LinhasPendencias.size())) return false;
    // The finding is copied out because Recarregar, which the callers run afterwards, clears
    // LinhasPendencias.
    oc = LinhasPendencias[static_cast<size_t>(linha)];
    return true;
}

void TFormContribuinte::Silenciar() {
    TOcorrencia oc;
    if (!OcorrenciaSelecionada(oc)) return;
    const int i = IndiceSelecionado();
    if (i < 0 || i >= AnosDaSerie) return;
    // A reference into Serie, to be used before Recarregar only: the reload assigns Serie anew.
    const TAnoDaSerie& a = Serie[static_cast<size_t>(i)];
    if (oc.Silenciada) {
        Dialogos().Informar("Esta pendencia ja esta silenciada.");
        return;
    }
    std::string nota;
    if (!Dialogos().PedirTexto("Silenciar pendencia", PromptSilenciar(oc.Titulo), nota)) return;
    // Trimming comes before the test, so a note made of blanks is refused like an empty one.
    nota = Aparado(nota);
    if (nota.empty()) {
        Dialogos().Informar(
            "A justificativa e obrigatoria: ela fica gravada junto e explica a decisao para quem revisar a "
            "declaracao depois.");
        return;
    }
    // The silence is tied to the taxpayer's digits, the exercise and the finding's signature, not
    // to the row. Reabrir passes the same three to Remover; if one of them were formed differently
    // there, the silence would not be found.
    carregador_->Silenciamentos().Silenciar(Cpf.Digitos, a.Exercicio, oc.Assinatura, nota, "", Agora());
    // The reload comes before the boxes, so the window behind them already shows the item's new
    // state.
    Recarregar();
    AvisarDocumentoGuardado(carregador_->Silenciamentos().Aviso());
    Dialogos().Informar(TextoSilenciada());
}

// The counterpart of Silenciar. It asks for no note and gives no closing message, since the
// reloaded list shows the result.
void TFormContribuinte::Reabrir() {
    TOcorrencia oc;
    if (!OcorrenciaSelecionada(oc)) return;
    const int i = IndiceSelecionado();
    if (i < 0 || i >= AnosDaSerie) return;
    const TAnoDaSerie& a = Serie[static_cast<size_t>(i)];
    if (!oc.Silenciada) {
        Dialogos().Informar("Esta pendencia ja esta aberta.");
        return;
    }
    carregador_->Silenciamentos().Remover(Cpf.Digitos, a.Exercicio, oc.Assinatura);
    Recarregar();
    AvisarDocumentoGuardado(carregador_->Silenciamentos().Aviso());
}

void TFormContribuinte::Concluir() {
    TOcorrencia oc;
    if (!OcorrenciaSelecionada(oc)) return;
    // Only an occurrence that yields a manual key can be concluded; for the others the key is
    // empty and the user is told why. The key alone identifies the mark, so the selected year is
    // not needed here.
    const std::string id = ChaveManual(oc);
    if (id.empty()) {
        Dialogos().Informar(TextoNaoConcluivel());
        return;
    }
    carregador_->Marcacoes().Concluir(id);
    Recarregar();
    AvisarDocumentoGuardado(carregador_->Marcacoes().Aviso());
}

void TFormContribuinte::NovaMarcacao() {
    const int i = IndiceSelecionado();
    if (i < 0) {
        Dialogos().Informar("Selecione o ano em que a pendencia existe.");
        return;
    }
    if (i >= AnosDaSerie) return;
    // A copy, so the mark is stored for the year the dialog was opened with, whatever happens to
    // Serie while it runs.
    const TAnoDaSerie a = Serie[static_cast<size_t>(i)];
    // The pointer keeps the dialog alive after it closes, because its fields are read only then.
    const std::unique_ptr<TFormMarcacao> dialogo = TFormMarcacao::Criar(this, AjudaMarcacao(Nome, a));
    if (ExecutarModal(*dialogo) != QDialog::Accepted) return;
    TDataHora prazo;
    dialogo->Prazo(prazo);
    carregador_->Marcacoes().Adicionar(Cpf.Digitos, a.Exercicio, dialogo->Titulo(), dialogo->Detalhe(),
                                       dialogo->Responsavel(), dialogo->Severidade(), prazo, Agora());
    Recarregar();
    AvisarDocumentoGuardado(carregador_->Marcacoes().Aviso());
    // Brings the user to the list that holds the new mark, whichever tab was open.
    Abas->setCurrentWidget(AbaPendencias);
}

// ---- Reports and printing ----

void TFormContribuinte::GerarRelatorio(TTipoRelatorio tipo) {
    // The report is made for the exercise of the selected row, not for the window's own Exercicio.
    TAnoDaSerie ano;
    if (!AnoSelecionado(ano)) return;
    TServicoRelatorios servico(FS, raiz_.PastaPgd());
    std::filesystem::path caminho;
    // The box of a failure comes after the hourglass is gone.
    TErroDominio erro;
    bool gerado = false;
    {
        TCursorOcupado ocupado;
        gerado = servico.Gerar(tipo, Nome, Cpf, ano.Exercicio, caminho, erro);
    }
    if (!gerado) {
        Dialogos().Informar(TextoErroRelatorio(erro));
        return;
    }
    // Answering no only skips the opening; nothing here removes the file that was generated.
    if (Dialogos().Perguntar(PerguntaAbrirRelatorio(caminho.string()))) AbrirOuAvisar(caminho.string());
}

void TFormContribuinte::ImprimirTudo() {
    TAnoDaSerie ano;
    if (!AnoSelecionado(ano)) return;
    // Asked before any report is generated, so a computer without a printer does not get files
    // written for a printing that cannot happen.
    if (!HaImpressora()) {
        Dialogos().Informar(TextoSemImpressora());
        return;
    }
    TServicoRelatorios servico(FS, raiz_.PastaPgd());
    std::vector<std::filesystem::path> caminhos;
    int enviados = 0;
    TErroDominio erro;
    bool gerados = false;
    {
        TCursorOcupado ocupado;
        gerados = servico.GerarTodos(Nome, ano.Exercicio, Cpf, caminhos, erro);
        // A file that cannot be sent does not stop the others; it is merely not counted. With
        // three files and one failure, TextoImpressao receives 2 of 3 and words the message
        // accordingly.
        if (gerados)
            for (const std::filesystem::path& caminho : caminhos)
                if (ImprimirArquivo(caminho)) ++enviados;
    }
    if (!gerados) {
        Dialogos().Informar(TextoErroRelatorio(erro));
        return;
    }
    const std::string pasta = servico.PastaRelatorios().string();
    // Filled in by TextoImpressao, which decides whether its text is a plain notice or a question;
    // a yes to the question opens the reports folder.
    bool perguntar = false;
    const std::string texto =
        TextoImpressao(enviados, static_cast<int>(caminhos.size()), ano.AnoBase, pasta, perguntar);
    if (!perguntar)
        Dialogos().Informar(texto);
    else if (Dialogos().Perguntar(texto))
        AbrirOuAvisar(pasta);
}

void TFormContribuinte::AbrirCofre() {
    // The vault of the window's taxpayer and newest exercise, whatever year
    // row is selected.
    TFormCofre::Mostrar(this, raiz_, Cpf, Nome, Exercicio);
}

// ---- Handlers ----

void TFormContribuinte::AoClicarFechar() {
    // Inside the main window the MDI frame closes, taking the window with it.
    if (auto* quadro = qobject_cast<QMdiSubWindow*>(parentWidget()))
        quadro->close();
    else
        close();
}

// This handler and the ones below only put Protegido around the operation that does the work. The
// operations themselves let exceptions pass, so a new button should be connected to a handler of
// this kind.
void TFormContribuinte::AoClicarRelCaixa() {
    Protegido([this] { GerarRelatorio(TTipoRelatorio::trCaixa); });
}

void TFormContribuinte::AoClicarRelPatrimonio() {
    Protegido([this] { GerarRelatorio(TTipoRelatorio::trPatrimonio); });
}

void TFormContribuinte::AoClicarRelPreparacao() {
    Protegido([this] { GerarRelatorio(TTipoRelatorio::trPreparacao); });
}

void TFormContribuinte::AoClicarImprimirTudo() {
    Protegido([this] { ImprimirTudo(); });
}

// The vault window is shown modally, so the call inside Protegido lasts until that window is
// closed.
void TFormContribuinte::AoClicarCofre() {
    Protegido([this] { AbrirCofre(); });
}

void TFormContribuinte::AoSilenciar() {
    Protegido([this] { Silenciar(); });
}

void TFormContribuinte::AoReabrir() {
    Protegido([this] { Reabrir(); });
}

void TFormContribuinte::AoConcluir() {
    Protegido([this] { Concluir(); });
}

void TFormContribuinte::AoNovaMarcacao() {
    Protegido([this] { NovaMarcacao(); });
}

}  // namespace quenvar
