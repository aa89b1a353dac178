#include "ui/gestao.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "domain/entrada.hpp"
#include "domain/tipos.hpp"
#include "gestao/painel.hpp"
#include "infra/config.hpp"
#include "relatorio/carteira.hpp"
#include "relatorio/honorarios.hpp"
#include "ui/dialogos.hpp"
#include "ui/disposicao_logica.hpp"
#include "ui/grade.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

struct TColuna {
    const char* titulo;
    int largura;
    bool direita = false;  // amounts: right-aligned, as every money column
};

constexpr bool Valor = true;

QFont Fonte(int pontos, bool negrito = false, bool italico = false) {
    QFont f(NomeFonte());
    f.setPointSize(pontos);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
}

QLabel* NovoRotulo(QWidget* pai, int x, int y, const std::string& texto, int pontos = 10,
                   bool negrito = false, bool italico = false) {
    auto* l = new QLabel(ParaQt(texto), pai);
    l->setFont(Fonte(pontos, negrito, italico));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A read-only report-style list: whole-row selection, column headers.
QTreeWidget* CriarGrade(const std::vector<TColuna>& colunas) {
    auto* g = new QTreeWidget();
    g->setRootIsDecorated(false);
    g->setItemsExpandable(false);
    g->setUniformRowHeights(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAllColumnsShowFocus(true);
    g->setColumnCount(static_cast<int>(colunas.size()));
    QStringList titulos;
    for (const TColuna& c : colunas) titulos << ParaQt(c.titulo);
    g->setHeaderLabels(titulos);
    for (size_t i = 0; i < colunas.size(); ++i) {
        g->setColumnWidth(static_cast<int>(i), colunas[i].largura);
        // The title's alignment is the one the column's cells take (TItemDaLista).
        g->headerItem()->setTextAlignment(
            static_cast<int>(i), (colunas[i].direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    g->header()->setStretchLastSection(false);
    // The header strip right of the last column takes the colour its sections
    // are painted with; left alone it shows the panel behind it.
    QHeaderView* cabecalho = g->header();
    QPalette pc = cabecalho->palette();
    pc.setColor(QPalette::Window, pc.color(QPalette::Button));
    cabecalho->setPalette(pc);
    cabecalho->viewport()->setBackgroundRole(QPalette::Window);
    cabecalho->viewport()->setAutoFillBackground(true);
    return g;
}

// The border around each list of a section.
constexpr int kBordaDaLista = 16;
// The rows every list of a section shows at the least, on any screen: a
// short window scrolls its page rather than show fewer; a detail list below
// a list shows at least kLinhasDoDetalhe and lets the user give it more.
constexpr int kLinhasMinimas = 8;
constexpr int kLinhasDoDetalhe = 3;

// The height of a row of a report list, as its style sizes a line of text
// in the list's font.
int AlturaDaLinha(const QTreeWidget* lista) {
    QStyleOptionViewItem opcao;
    opcao.initFrom(lista);
    opcao.font = lista->font();
    opcao.fontMetrics = QFontMetrics(opcao.font);
    opcao.features |= QStyleOptionViewItem::HasDisplay;
    opcao.text = QStringLiteral("Xg");
    const QSize linha = lista->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opcao, QSize(), lista);
    return std::max(linha.height(), opcao.fontMetrics.height());
}

// The height of a framed list that shows `linhas` rows without a vertical
// scroll bar: its border, frame, header and a horizontal scroll bar besides
// the rows (the scroll bar counted always, since the columns may outgrow a
// narrow window).
int AlturaParaLinhas(const QTreeWidget* lista, int linhas) {
    const int fixo = 2 * kBordaDaLista + 2 * lista->frameWidth() + lista->header()->sizeHint().height() +
                     lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista);
    return quenvar::AlturaParaLinhas(linhas, AlturaDaLinha(lista), fixo);
}

// The list in a place of its own with a border of 16 pixels on every side.
QWidget* Emoldurar(QWidget* lista) {
    auto* moldura = new QWidget();
    auto* l = new QVBoxLayout(moldura);
    l->setContentsMargins(kBordaDaLista, kBordaDaLista, kBordaDaLista, kBordaDaLista);
    l->addWidget(lista);
    return moldura;
}

// The row index, fee item or payment id an item of the section lists stands for.
qint64 DadoDoItem(const QTreeWidgetItem* item) {
    return item->data(0, Qt::UserRole).toLongLong();
}

// A row of the section lists, read-only. Its cells lie end to end in one
// string and take the alignment of their column's title, asked of the list
// when drawn, so that a list of thousands of rows costs few allocations to
// fill and to free; the row, fee item or payment id it stands for is a plain
// field.
class TItemDaLista : public QTreeWidgetItem {
  public:
    TItemDaLista(const std::vector<std::string>& celulas, qint64 dado)
        : colunas_(static_cast<int>(celulas.size())), dado_(dado) {
        qsizetype bytes = 0;
        for (const std::string& c : celulas) bytes += static_cast<qsizetype>(c.size());
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        textos_.resize(utf8.requiredSpace(bytes));
        QChar* const base = textos_.data();
        QChar* fim = base;
        inicios_.resize(celulas.size() + 1);
        for (size_t c = 0; c < celulas.size(); ++c) {
            inicios_[c] = static_cast<qsizetype>(fim - base);
            fim = utf8.appendToBuffer(
                fim, QByteArrayView(celulas[c].data(), static_cast<qsizetype>(celulas[c].size())));
        }
        inicios_[celulas.size()] = static_cast<qsizetype>(fim - base);
        textos_.truncate(inicios_[celulas.size()]);
    }

    QStringView Celula(int coluna) const {
        const auto c = static_cast<size_t>(coluna);
        return QStringView(textos_).sliced(inicios_[c], inicios_[c + 1] - inicios_[c]);
    }

    QVariant data(int coluna, int papel) const override {
        switch (papel) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                if (coluna >= 0 && coluna < colunas_) return Celula(coluna).toString();
                return {};
            case Qt::TextAlignmentRole:
                if (treeWidget()) return treeWidget()->headerItem()->data(coluna, papel);
                break;
            case Qt::UserRole:
                if (coluna == 0) return QVariant::fromValue<qint64>(dado_);
                break;
            default:
                break;
        }
        return QTreeWidgetItem::data(coluna, papel);
    }

  private:
    QString textos_;
    std::vector<qsizetype> inicios_;
    int colunas_;
    qint64 dado_;
};

// The items of a list as they are made, before the list takes them; with
// larguras, each cell is measured for the list's column widths on the way.
class TNovosItens {
  public:
    explicit TNovosItens(TLargurasDasColunas* larguras) : larguras_(larguras) {}

    void Adicionar(const std::vector<std::string>& celulas, qint64 dado) {
        auto item = std::make_unique<TItemDaLista>(celulas, dado);
        if (larguras_)
            for (size_t c = 0; c < celulas.size(); ++c)
                larguras_->Medir(static_cast<int>(c), item->Celula(static_cast<int>(c)));
        itens_.push_back(std::move(item));
    }

    QList<QTreeWidgetItem*> Entregar() {
        QList<QTreeWidgetItem*> itens;
        itens.reserve(static_cast<qsizetype>(itens_.size()));
        for (auto& item : itens_) itens << item.release();
        itens_.clear();
        return itens;
    }

  private:
    TLargurasDasColunas* larguras_;
    std::vector<std::unique_ptr<TItemDaLista>> itens_;
};

// Replaces the list's items by those preencher adds: made apart, then taken
// in one insertion with painting held, so that the list repaints once.
template <class Preencher>
void Refazer(QTreeWidget* grade, Preencher preencher, TLargurasDasColunas* larguras = nullptr) {
    TNovosItens novos(larguras);
    preencher(novos);
    grade->setUpdatesEnabled(false);
    grade->clear();
    grade->addTopLevelItems(novos.Entregar());
    grade->setUpdatesEnabled(true);
}

const char* const Legendas[QuantidadeSecoesGestao] = {"Painel",           "Contribuintes", "Honorarios",
                                                      "Tabela de precos", "Cobranca",      "Relatorios"};

}  // namespace

// A section's list over the detail list of its picked row (the fee items,
// the payments), with a handle between them the user can move. Until the
// user moves it, the list keeps at least its least height and the detail
// list gets the height it asks for from what is left (RepartirAltura).
class TDivisorDeLista : public QSplitter {
  public:
    TDivisorDeLista(QWidget* principal, QWidget* detalhe) : QSplitter(Qt::Vertical) {
        setHandleWidth(5);
        setChildrenCollapsible(false);
        addWidget(principal);
        addWidget(detalhe);
        setStretchFactor(0, 1);
        setStretchFactor(1, 0);
        connect(this, &QSplitter::splitterMoved, this, [this] { movido_ = true; });
    }

    // The detail list's wished height; the least heights are the two
    // frames' minimum heights.
    void DefinirDesejado(int altura) {
        desejado_ = altura;
        Repartir();
    }

  protected:
    // Shared before the splitter places its lists, so that they get their
    // final heights at once: a list placed twice decides on its scroll bars
    // only at the next pass of the event loop.
    void resizeEvent(QResizeEvent* evento) override {
        Repartir();
        QSplitter::resizeEvent(evento);
    }

  private:
    void Repartir() {
        if (movido_ || count() < 2 || height() <= 0) return;
        const TRepartoDaAltura r = RepartirAltura(height() - handleWidth(), widget(0)->minimumHeight(),
                                                  desejado_, widget(1)->minimumHeight());
        setSizes({r.Principal, r.Detalhe});
    }

    int desejado_ = 0;
    bool movido_ = false;
};

TFormGestao::TFormGestao(TRaizPrograma programa, QWidget* dono)
    : QWidget(dono), Paleta(ObterPaleta()), programa_(std::move(programa)), FS(programa_.FS) {
    setWindowTitle(ParaQt("Gestao do escritorio"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1180, 620);
    setFont(Fonte(10));
    ProcessarMensagens = [] { QCoreApplication::processEvents(); };

    Topo = new QWidget(this);
    Topo->setFixedHeight(64);
    LblTitulo = NovoRotulo(Topo, 16, 10, "Gestao do escritorio", 16, true);
    LblExercicio = NovoRotulo(Topo, 16, 42, "Lendo a base do programa da Receita...");
    LblExercicio->setMinimumWidth(900);

    Rodape = new QWidget(this);
    Rodape->setFixedHeight(30);
    LblStatus = NovoRotulo(Rodape, 16, 8, "");
    LblStatus->setMinimumWidth(1100);
    LblStatus->setFixedHeight(18);

    Menu = new QWidget(this);
    Menu->setFixedWidth(210);
    // Its buttons are placed, not laid out: the last one ends at 328.
    Menu->setMinimumHeight(344);
    Conteudo = new QWidget(this);

    auto* meio = new QHBoxLayout();
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    meio->addWidget(Menu);
    meio->addWidget(Conteudo, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(Topo);
    raiz->addLayout(meio, 1);
    raiz->addWidget(Rodape);
    // A client area lower or narrower than the sections need scrolls the
    // window's page instead of reaching past the area.
    EnvolverEmRolagem(*this);

    InstalarTeclaAjuda(this, "gestao");
}

TFormGestao::~TFormGestao() = default;

TFormGestao* TFormGestao::Criar(QWidget* dono, const TRaizPrograma& programa) {
    auto form = std::make_unique<TFormGestao>(programa, dono);
    form->Preparar();
    return form.release();
}

void TFormGestao::Preparar() {
    servico_ =
        std::make_unique<TServicoGestao>(FS, *programa_.Banco, programa_.Armazem, programa_.PastaPgd());
    servico_->OnProgresso = [this](int atual, int total, const std::string& nome) {
        AoProgresso(atual, total, nome);
    };
    CriarMenu();
    CriarPaineis();
    AplicarTema();
    AjustarAlturas();
    MostrarSecao(0);
}

void TFormGestao::AjustarAlturas() {
    // Measured in the fonts the theme gave the lists.
    for (QTreeWidget* lista : {GradeAtencao, GradeContribuintes, GradeHonorarios, GradePrecos, GradeCobranca})
        lista->parentWidget()->setMinimumHeight(AlturaParaLinhas(lista, kLinhasMinimas));
    for (QTreeWidget* lista : {GradeItensHonorario, GradeRecebimentos})
        lista->parentWidget()->setMinimumHeight(AlturaParaLinhas(lista, kLinhasDoDetalhe));
    // The fee items ask for every priced item with the table total and the
    // agreed value; the payments for their designed height.
    divisorHonorarios_->DefinirDesejado(AlturaParaLinhas(GradeItensHonorario, QuantidadeItensHonorario + 2));
    divisorCobranca_->DefinirDesejado(180);
}

double TFormGestao::Agora() const {
    return Relogio ? Relogio() : AgoraLocal();
}

// ---- Frame ----

void TFormGestao::CriarMenu() {
    for (int i = 0; i < QuantidadeSecoesGestao; ++i) {
        QPushButton* b = NovoBotao(Menu, {8, 16 + 44 * i, 194, 38}, Legendas[i]);
        b->setProperty("Tag", i);
        connect(b, &QPushButton::clicked, this, [this, i] { Protegido([this, i] { MostrarSecao(i); }); });
        BotoesMenu[static_cast<size_t>(i)] = b;
    }
    BtnReler = NovoBotao(Menu, {8, 296, 194, 32}, "Reler a base");
    connect(BtnReler, &QPushButton::clicked, this, [this] { Protegido([this] { Carregar(); }); });
}

void TFormGestao::CriarPaineis() {
    auto* grade = new QGridLayout(Conteudo);
    grade->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < Paineis.size(); ++i) {
        Paineis[i] = new QWidget(Conteudo);
        Paineis[i]->setVisible(false);
        grade->addWidget(Paineis[i], 0, 0);
    }
    CriarSecaoPainel();
    CriarSecaoContribuintes();
    CriarSecaoHonorarios();
    CriarSecaoTabela();
    CriarSecaoCobranca();
    CriarSecaoRelatorios();
}

void TFormGestao::AplicarTema() {
    AplicarFonte(this);
    PintarFundo(this, Paleta.Fundo);
    PintarTexto(this, Paleta.Texto);
    PintarFundo(Topo, Paleta.Faixa);
    PintarTexto(LblTitulo, Paleta.TextoFaixa);
    PintarTexto(LblExercicio, Paleta.TextoFaixa);
    PintarFundo(Menu, Paleta.Superficie);
    PintarFundo(Rodape, Paleta.Superficie);
    PintarTexto(LblStatus, Paleta.TextoSecundario);
    PintarFundo(Conteudo, Paleta.Fundo);
    for (QWidget* p : Paineis) PintarFundo(p, Paleta.Fundo);
    PintarFundo(AreaCartoes, Paleta.Fundo);
    for (size_t i = 0; i < Cartoes.size(); ++i) {
        Cartoes[i]->CorFundo = Paleta.Fundo;
        Cartoes[i]->CorCartao = Paleta.Superficie;
        Cartoes[i]->CorBorda = Paleta.Borda;
        PintarTexto(LblLegendaCartao[i], Paleta.TextoSecundario);
        PintarTexto(LblValorCartao[i], Paleta.Texto);
    }
    PintarTexto(LblValorCartao[5], Paleta.Sucesso);
    PintarTexto(LblValorCartao[6], Paleta.Atencao);
    PintarTexto(LblValorCartao[2], Paleta.Erro);
    PintarTexto(LblAtencao, Paleta.TextoSecundario);
    PintarTexto(LblDicaPrecos, Paleta.TextoSecundario);
    PintarTexto(LblResumoHonorarios, Paleta.Texto);
    PintarTexto(LblResumoCobranca, Paleta.Texto);
}

void TFormGestao::MostrarSecao(int secao) {
    if (secao < 0 || secao >= QuantidadeSecoesGestao) return;
    Secao = secao;
    for (int i = 0; i < QuantidadeSecoesGestao; ++i) {
        Paineis[static_cast<size_t>(i)]->setVisible(i == secao);
        QFont f = BotoesMenu[static_cast<size_t>(i)]->font();
        f.setBold(i == secao);
        BotoesMenu[static_cast<size_t>(i)]->setFont(f);
    }
}

void TFormGestao::MostrarStatus(const std::string& texto) {
    LblStatus->setText(ParaQt(texto));
    LblStatus->repaint();
}

void TFormGestao::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (Carregado) return;
    // Marked first: maximising the frame's child shows this window again from
    // here, and that show must not load the portfolio a second time.
    Carregado = true;
    // Maximised at its first show only: the children's frame shows this window
    // again when the user tiles or cascades them, and that arrangement stays.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    else if (!isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    Protegido([this] { Carregar(); });
}

QSize TFormGestao::sizeHint() const {
    // Arranged by the frame (cascade), the window stays inside its client area.
    return TamanhoNaAreaMdi(*this, {1180, 620});
}

// A load lets messages run; the window must not be freed under it.
void TFormGestao::closeEvent(QCloseEvent* evento) {
    if (carregando_)
        evento->ignore();
    else
        evento->accept();
}

void TFormGestao::Carregar() {
    // A second load started from the messages a load lets run is refused.
    if (carregando_) return;
    TErroDominio erro;
    erro.Limpar();
    bool ok = false;
    {
        carregando_ = true;
        Menu->setEnabled(false);
        Conteudo->setEnabled(false);
        struct TFim {
            TFormGestao* f;
            ~TFim() {
                f->carregando_ = false;
                f->Menu->setEnabled(true);
                f->Conteudo->setEnabled(true);
            }
        } fim{this};
        // What showing or disabling the window asked for (polishing, layouts,
        // the paint) is done now, so that the window is painted once before
        // the first declarant rather than again at the first messages.
        QCoreApplication::sendPostedEvents();

        Linhas.clear();
        TResumoCarteira resumo;
        try {
            TCursorOcupado cursor;
            // Each load, "Reler a base" included, takes the folder the settings
            // name now.
            servico_->Leitor().DefinirRaiz(programa_.PastaPgd());
            ok = servico_->CarregarCarteira(Linhas, erro);
            if (ok) ResumirCarteira(Linhas, servico_->Exercicio(), resumo);
        } catch (const ETransbordoValor&) {
            // A fee beyond the money range comes from a price stored before
            // prices were bounded: the price list is filled all the same, so
            // that the price can be corrected and the base read again.
            Linhas.clear();
            PreencherTabelaPrecos();
            throw;
        } catch (...) {
            // Rows half built by a failed load must not be taken for the rows
            // the lists still show.
            Linhas.clear();
            throw;
        }
        if (ok) {
            Resumo = resumo;
            LblExercicio->setText(ParaQt(TextoCabecalhoGestao(servico_->Exercicio(), Resumo.Total)));
            AtualizarPaineis();
        } else {
            Linhas.clear();
            LblExercicio->setText(ParaQt("Sem base do programa da Receita"));
        }
    }
    // Told with the menu and the sections enabled again: the status is
    // painted at once, and with it the whole window in its final state, once.
    MostrarStatus(ok ? "Somente leitura: nenhum arquivo do programa da Receita foi modificado."
                     : TextoFalhaCarga(erro));
}

void TFormGestao::AoProgresso(int atual, int total, const std::string& nome) {
    // Painting the text for every declarant would cost more than reading a
    // small one, and no one reads a count that changes every millisecond. It
    // is painted for the first and the last declarant and whenever
    // IntervaloDoProgresso has passed since it last was, so that slow
    // declarants still show one by one.
    const auto agora = Cronometro ? Cronometro() : std::chrono::steady_clock::now();
    if (atual == 1 || atual == total || agora - progressoPintado_ >= IntervaloDoProgresso) {
        MostrarStatus(TextoProgresso(atual, total, nome));
        progressoPintado_ = agora;
    }
    if (ProcessaMensagensNoProgresso(atual, total) && ProcessarMensagens) ProcessarMensagens();
}

void TFormGestao::AtualizarResumo() {
    // An edit moves no row, so the rows chosen in the fee, price and billing
    // lists are chosen again after the refill: their detail lists show the
    // edit at once and the next action applies to the same row.
    const int64_t honorario = IndiceDaGrade(GradeHonorarios);
    const int64_t preco = IndiceDaGrade(GradePrecos);
    const int64_t cobranca = IndiceDaGrade(GradeCobranca);
    servico_->AtualizarCobranca(Linhas);
    ResumirCarteira(Linhas, servico_->Exercicio(), Resumo);
    AtualizarPaineis();
    Reescolher(GradeHonorarios, honorario);
    Reescolher(GradePrecos, preco);
    Reescolher(GradeCobranca, cobranca);
}

void TFormGestao::Reescolher(QTreeWidget* grade, int64_t indice) {
    if (indice < 0) return;
    for (int i = 0; i < grade->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grade->topLevelItem(i);
        if (DadoDoItem(item) == indice) {
            // Selecting fires the list's own handler, which fills its details.
            grade->setCurrentItem(item);
            grade->scrollToItem(item);
            return;
        }
    }
}

void TFormGestao::AtualizarPaineis() {
    PreencherPainel();
    PreencherContribuintes();
    PreencherHonorarios();
    PreencherTabelaPrecos();
    PreencherCobranca();
}

// ---- Sections ----

namespace {

// The bottom bar of a section with its buttons placed from the left.
QWidget* BarraDeBotoes(QWidget* secao,
                       const std::vector<std::pair<QPushButton**, std::pair<const char*, int>>>& bs) {
    auto* barra = new QWidget(secao);
    barra->setFixedHeight(kAlturaBarraBotoes);
    int x = 16;
    for (const auto& [destino, def] : bs) {
        *destino = NovoBotao(barra, {x, 8, def.second, 30}, def.first);
        x += def.second + 10;
    }
    // The buttons are placed, not laid out: a narrower window scrolls rather than cut them.
    barra->setMinimumWidth(x + 6);
    return barra;
}

}  // namespace

// Keeps a button bar's summary whole: beside the buttons when it fits there
// on one line, else on a line of its own below them, the bar growing by its
// height (LugarDoResumo), so that no amount is cut off or clipped.
class TResumoDaBarra : public QObject {
  public:
    TResumoDaBarra(QWidget* barra, QLabel* rotulo)
        : QObject(barra), barra_(barra), rotulo_(rotulo), x_(rotulo->x()) {
        rotulo_->setWordWrap(true);
        rotulo_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        barra->installEventFilter(this);
    }

    // Places the summary for the bar's width and the label's text now.
    void Dispor() {
        const int largura = rotulo_->fontMetrics().horizontalAdvance(rotulo_->text());
        const TLugarDoResumo lugar = LugarDoResumo(barra_->width(), x_, largura);
        // Beside the buttons the text is centred on them; below, it takes the
        // height its lines need at that width.
        const int altura = lugar.Abaixo ? rotulo_->heightForWidth(lugar.Largura) : kAlturaBarraBotoes - 4;
        rotulo_->setGeometry(lugar.X, lugar.Abaixo ? kAlturaBarraBotoes : 2, lugar.Largura, altura);
        const int alturaBarra = AlturaDaBarra(lugar, altura);
        if (barra_->height() != alturaBarra) barra_->setFixedHeight(alturaBarra);
    }

    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Resize) Dispor();
        return false;
    }

  private:
    QWidget* barra_;
    QLabel* rotulo_;
    int x_;  // the summary's designed place beside the buttons
};

// Places the dashboard's cards four to a row, 232 px apart, and fewer to a
// row when the area is narrower than four cards (a laptop's screen at 125 %),
// so that no card and no amount runs past the window's edge; the area grows
// by the rows added and the caption below the cards follows them.
class TDisporCartoes : public QObject {
  public:
    TDisporCartoes(QWidget* area, const std::array<TPainelCartao*, 7>& cartoes, QLabel* legenda)
        : QObject(area), area_(area), cartoes_(cartoes), legenda_(legenda) {
        area->installEventFilter(this);
        Dispor(4);  // until the area has its width
    }

    bool eventFilter(QObject*, QEvent* evento) override {
        // The last card ends 12 px short of the next one's place.
        if (evento->type() == QEvent::Resize) Dispor(std::clamp((area_->width() - 16 + 12) / 232, 1, 4));
        return false;
    }

  private:
    void Dispor(int porLinha) {
        const int linhas = (static_cast<int>(cartoes_.size()) + porLinha - 1) / porLinha;
        for (size_t i = 0; i < cartoes_.size(); ++i) {
            const int n = static_cast<int>(i);
            // 96 high, captions from 44: a two-line caption ends 8 px above the
            // card's lower edge, which lies 10 px above the control's (the shadow).
            cartoes_[i]->setGeometry(16 + 232 * (n % porLinha), 16 + 104 * (n / porLinha), 220, 96);
        }
        legenda_->move(16, 16 + 104 * linhas);
        const int altura = 32 + 104 * linhas;
        if (area_->height() != altura) area_->setFixedHeight(altura);
    }

    QWidget* area_;
    std::array<TPainelCartao*, 7> cartoes_;
    QLabel* legenda_;
};

void TFormGestao::CriarSecaoPainel() {
    QWidget* secao = Paineis[0];
    AreaCartoes = new QWidget(secao);
    for (int i = 0; i < 7; ++i) {
        auto* c = new TPainelCartao(AreaCartoes);
        auto* valor = NovoRotulo(c, 16, 8, "\xE2\x80\x94", 20, true);
        valor->setMinimumWidth(188);
        auto* legenda = new QLabel(c);
        legenda->setGeometry(16, 44, 188, 34);
        legenda->setWordWrap(true);
        legenda->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const auto i_ = static_cast<size_t>(i);
        Cartoes[i_] = c;
        LblValorCartao[i_] = valor;
        LblLegendaCartao[i_] = legenda;
    }
    const char* legendas[] = {"Na bancada \xE2\x80\x94 em elaboracao",
                              "Transmitidas",
                              "Com pendencia",
                              "Honorario previsto",
                              "Fechado para cobranca",
                              "Recebido",
                              "Saldo a receber"};
    for (size_t i = 0; i < 7; ++i) LblLegendaCartao[i]->setText(ParaQt(legendas[i]));
    LblAtencao = NovoRotulo(AreaCartoes, 16, 224, "");
    LblAtencao->setMinimumWidth(900);
    new TDisporCartoes(AreaCartoes, Cartoes, LblAtencao);
    GradeAtencao = CriarGrade(
        {{"Precisa de atencao", 320}, {"Contribuinte", 260}, {"Situacao", 180}, {"Valor", 120, Valor}});
    auto* l = new QVBoxLayout(secao);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(AreaCartoes);
    l->addWidget(Emoldurar(GradeAtencao), 1);
}

void TFormGestao::CriarSecaoContribuintes() {
    GradeContribuintes = CriarGrade({{"Contribuinte", 240},
                                     {"CPF", 130},
                                     {"Grupos", 150},
                                     {"Declaracao", 130},
                                     {"Resultado", 150},
                                     {"Saldo de caixa", 130, Valor},
                                     {"Pendencias", 140},
                                     {"Honorario", 110, Valor},
                                     {"Cobranca", 140}});
    auto* l = new QVBoxLayout(Paineis[1]);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Emoldurar(GradeContribuintes), 1);
}

void TFormGestao::CriarSecaoHonorarios() {
    QWidget* secao = Paineis[2];
    QWidget* barra = BarraDeBotoes(secao, {{&BtnCombinarValor, {"Combinar valor...", 150}},
                                           {&BtnVoltarATabela, {"Voltar a tabela", 130}},
                                           {&BtnDemonstrativo, {"Demonstrativo em PDF", 180}}});
    LblResumoHonorarios = NovoRotulo(barra, 516, 14, "");
    resumoHonorarios_ = new TResumoDaBarra(barra, LblResumoHonorarios);
    GradeItensHonorario = CriarGrade({{"Informacao declarada", 300},
                                      {"Qtd", 60},
                                      {"Unitario", 110, Valor},
                                      {"Subtotal", 110, Valor},
                                      {"Origem no XML", 320}});
    GradeHonorarios = CriarGrade({{"Contribuinte", 260},
                                  {"CPF", 130},
                                  {"Itens", 70},
                                  {"Calculado", 120, Valor},
                                  {"Combinado", 120, Valor},
                                  {"A cobrar", 120, Valor},
                                  {"Situacao", 150}});
    auto* l = new QVBoxLayout(secao);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    divisorHonorarios_ = new TDivisorDeLista(Emoldurar(GradeHonorarios), Emoldurar(GradeItensHonorario));
    l->addWidget(divisorHonorarios_, 1);
    l->addWidget(barra);
    connect(GradeHonorarios, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!GradeHonorarios->selectedItems().isEmpty()) Protegido([this] { MostrarItensHonorario(); });
    });
    connect(BtnCombinarValor, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoCombinarValor(); }); });
    connect(BtnVoltarATabela, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoVoltarATabela(); }); });
    connect(BtnDemonstrativo, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoGerarDemonstrativo(); }); });
}

void TFormGestao::CriarSecaoTabela() {
    QWidget* secao = Paineis[3];
    QWidget* barra = BarraDeBotoes(secao, {{&BtnDefinirValor, {"Definir valor...", 140}},
                                           {&BtnCobrarOuNao, {"Cobrar / nao cobrar", 160}}});
    LblDicaPrecos = NovoRotulo(
        barra, 346, 14, "O valor vale para toda a carteira; o combinado de um cliente fica em Honorarios.");
    GradePrecos = CriarGrade({{"Informacao declarada", 320},
                              {"Valor unitario", 130, Valor},
                              {"Cobrado", 100},
                              {"Origem no XML", 300},
                              {"Na carteira", 220}});
    auto* l = new QVBoxLayout(secao);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(Emoldurar(GradePrecos), 1);
    l->addWidget(barra);
    connect(GradePrecos, &QTreeWidget::itemDoubleClicked, this,
            [this] { Protegido([this] { AoDefinirValor(); }); });
    connect(BtnDefinirValor, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoDefinirValor(); }); });
    connect(BtnCobrarOuNao, &QPushButton::clicked, this, [this] { Protegido([this] { AoCobrarOuNao(); }); });
}

void TFormGestao::CriarSecaoCobranca() {
    QWidget* secao = Paineis[4];
    QWidget* barra = BarraDeBotoes(secao, {{&BtnFecharDeclaracao, {"Fechar declaracao", 150}},
                                           {&BtnReabrir, {"Reabrir", 100}},
                                           {&BtnRegistrarRecebimento, {"Registrar recebimento...", 190}},
                                           {&BtnEstornarRecebimento, {"Estornar recebimento", 170}}});
    LblResumoCobranca = NovoRotulo(barra, 676, 14, "");
    resumoCobranca_ = new TResumoDaBarra(barra, LblResumoCobranca);
    GradeRecebimentos =
        CriarGrade({{"Recebido em", 120}, {"Valor", 120, Valor}, {"Forma", 140}, {"Observacao", 420}});
    GradeCobranca = CriarGrade({{"Contribuinte", 250},
                                {"Declaracao", 120},
                                {"Situacao", 160},
                                {"Fechada em", 110},
                                {"Valor", 110, Valor},
                                {"Recebido", 110, Valor},
                                {"Saldo", 110, Valor}});
    auto* l = new QVBoxLayout(secao);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    divisorCobranca_ = new TDivisorDeLista(Emoldurar(GradeCobranca), Emoldurar(GradeRecebimentos));
    l->addWidget(divisorCobranca_, 1);
    l->addWidget(barra);
    connect(GradeCobranca, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!GradeCobranca->selectedItems().isEmpty()) Protegido([this] { MostrarRecebimentos(); });
    });
    connect(BtnFecharDeclaracao, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoFecharDeclaracao(); }); });
    connect(BtnReabrir, &QPushButton::clicked, this, [this] { Protegido([this] { AoReabrir(); }); });
    connect(BtnRegistrarRecebimento, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoRegistrarRecebimento(); }); });
    connect(BtnEstornarRecebimento, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoEstornarRecebimento(); }); });
}

void TFormGestao::CriarSecaoRelatorios() {
    QWidget* secao = Paineis[5];
    NovoRotulo(secao, 16, 16, "Carteira do escritorio", 10, true);
    NovoRotulo(secao, 16, 38,
               "Todos os contribuintes do exercicio, com situacao, saldo de caixa, pendencias e honorario.");
    BtnGerarCarteira = NovoBotao(secao, {16, 62, 260, 34}, "Gerar em PDF");
    NovoRotulo(secao, 16, 126, "Honorarios do escritorio", 10, true);
    NovoRotulo(secao, 16, 148,
               "Quanto cada contribuinte vale, o que esta fechado, o que entrou e o saldo a receber.");
    BtnGerarHonorarios = NovoBotao(secao, {16, 172, 260, 34}, "Gerar em PDF");
    NovoRotulo(secao, 16, 236, "Demonstrativo de honorarios do contribuinte", 10, true);
    NovoRotulo(secao, 16, 258,
               "A conta aberta, item a item, para entregar ao cliente. Selecione o contribuinte em "
               "Honorarios ou em Cobranca.");
    BtnGerarDemonstrativo = NovoBotao(secao, {16, 282, 260, 34}, "Gerar do selecionado");
    // The folder the reports are really written to, as this computer names it.
    const std::filesystem::path pasta = PastaPadraoRelatorios().parent_path();
    NovoRotulo(secao, 16, 346, "Os arquivos vao para " + pasta.string() + ".", 10, false, true);
    // Its texts and buttons are placed, not laid out: a smaller window scrolls rather than cut them.
    const QPoint canto = secao->childrenRect().bottomRight();
    secao->setMinimumSize(canto.x() + 16, canto.y() + 16);
    connect(BtnGerarCarteira, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoGerarCarteira(); }); });
    connect(BtnGerarHonorarios, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoGerarHonorarios(); }); });
    connect(BtnGerarDemonstrativo, &QPushButton::clicked, this,
            [this] { Protegido([this] { AoGerarDemonstrativo(); }); });
}

// ---- Refills ----

namespace {

// A card's amount is shown whole: one too wide for the card at its size
// (a fee forecast of billions) is set smaller, since an amount cut short
// would read as another amount.
void CaberNoCartao(QLabel* valor) {
    constexpr int kPontos = 20;
    constexpr int kMenor = 9;
    QFont fonte = valor->font();
    fonte.setPointSize(kPontos);
    while (fonte.pointSize() > kMenor &&
           QFontMetrics(fonte).horizontalAdvance(valor->text()) > valor->width())
        fonte.setPointSize(fonte.pointSize() - 1);
    valor->setFont(fonte);
}

}  // namespace

void TFormGestao::PreencherPainel() {
    const auto cartoes = CartoesDoPainel(Resumo);
    for (size_t i = 0; i < cartoes.size(); ++i) {
        LblValorCartao[i]->setText(ParaQt(cartoes[i].Valor));
        CaberNoCartao(LblValorCartao[i]);
        LblLegendaCartao[i]->setText(ParaQt(cartoes[i].Legenda));
    }
    LblAtencao->setText(ParaQt(TextoAtencao(Resumo)));
    LblAtencao->adjustSize();
    Refazer(GradeAtencao, [this](TNovosItens& novos) {
        for (const TItemAtencao& a : ListaDeAtencao(Linhas))
            novos.Adicionar({a.Motivo, a.Contribuinte, a.Situacao, a.Valor}, a.Linha);
    });
}

void TFormGestao::PreencherContribuintes() {
    // Its designed widths add up to more than the section has in a 1400-px
    // window; sized to what it shows, every column stays in view.
    TLargurasDasColunas larguras(*GradeContribuintes);
    Refazer(
        GradeContribuintes,
        [this](TNovosItens& novos) {
            for (size_t i = 0; i < Linhas.size(); ++i)
                novos.Adicionar(CelulasContribuinte(Linhas[i]), static_cast<qint64>(i));
        },
        &larguras);
    larguras.Aplicar(*GradeContribuintes, 16);
}

void TFormGestao::PreencherHonorarios() {
    Refazer(GradeHonorarios, [this](TNovosItens& novos) {
        for (size_t i = 0; i < Linhas.size(); ++i)
            novos.Adicionar(CelulasHonorario(Linhas[i]), static_cast<qint64>(i));
    });
    LblResumoHonorarios->setText(ParaQt(ResumoHonorarios(Resumo)));
    resumoHonorarios_->Dispor();
    MostrarItensHonorario();
}

void TFormGestao::MostrarItensHonorario() {
    const int linha = LinhaSelecionada(GradeHonorarios);
    Refazer(GradeItensHonorario, [this, linha](TNovosItens& novos) {
        if (linha < 0) return;
        for (const auto& celulas : ItensDoHonorario(Linhas[static_cast<size_t>(linha)]))
            novos.Adicionar(celulas, 0);
    });
}

void TFormGestao::PreencherTabelaPrecos() {
    const TTabelaPrecos tabela = servico_->Gestao().CarregarPrecos();
    Refazer(GradePrecos, [&](TNovosItens& novos) {
        for (int i = 0; i < QuantidadeItensHonorario; ++i)
            novos.Adicionar(CelulasPreco(tabela, static_cast<TItemHonorario>(i), Linhas), i);
    });
}

void TFormGestao::PreencherCobranca() {
    Refazer(GradeCobranca, [this](TNovosItens& novos) {
        for (size_t i = 0; i < Linhas.size(); ++i)
            novos.Adicionar(CelulasCobranca(Linhas[i]), static_cast<qint64>(i));
    });
    LblResumoCobranca->setText(ParaQt(ResumoCobranca(Resumo)));
    resumoCobranca_->Dispor();
    MostrarRecebimentos();
}

void TFormGestao::MostrarRecebimentos() {
    const int linha = LinhaSelecionada(GradeCobranca);
    TPagamentosHonorario pagamentos;
    if (linha >= 0)
        pagamentos = servico_->Gestao().ListarPagamentos(Linhas[static_cast<size_t>(linha)].Cpf.Digitos,
                                                         servico_->Exercicio());
    Refazer(GradeRecebimentos, [&](TNovosItens& novos) {
        for (const TPagamentoHonorario& p : pagamentos)
            novos.Adicionar(CelulasRecebimento(p), static_cast<qint64>(p.Id));
    });
}

int64_t TFormGestao::IndiceDaGrade(const QTreeWidget* grade) {
    const auto selecionados = grade->selectedItems();
    if (selecionados.isEmpty()) return -1;
    return DadoDoItem(selecionados.first());
}

int TFormGestao::LinhaSelecionada(const QTreeWidget* grade) const {
    const int64_t i = IndiceDaGrade(grade);
    return i >= 0 && i < static_cast<int64_t>(Linhas.size()) ? static_cast<int>(i) : -1;
}

// ---- Fee and billing actions ----

TItemHonorario TFormGestao::ItemSelecionado(bool& escolhido) const {
    const int64_t i = IndiceDaGrade(GradePrecos);
    escolhido = i >= 0 && i < QuantidadeItensHonorario;
    return escolhido ? static_cast<TItemHonorario>(i) : TItemHonorario::ihBaseCompleta;
}

void TFormGestao::AoDefinirValor() {
    bool escolhido = false;
    const TItemHonorario item = ItemSelecionado(escolhido);
    if (!escolhido) {
        Dialogos().Informar("Escolha na lista a informacao que quer precificar.");
        return;
    }
    const TTabelaPrecos tabela = servico_->Gestao().CarregarPrecos();
    const auto i = static_cast<size_t>(item);
    std::string texto = tabela.Precos[i].Formatar();
    if (!Dialogos().PedirTexto("Valor unitario", PromptValorUnitario(item), texto)) return;
    TValor preco;
    TErroDominio erro;
    if (!LerValorDigitado(texto, {"Valor unitario", "15,00", false}, preco, erro)) {
        Dialogos().Informar(erro.Mensagem);
        return;
    }
    servico_->Gestao().GravarPreco(item, preco, ItemAtivo(tabela, item));
    AtualizarResumo();
    MostrarStatus(ItemParaRotulo(item) + " passou a valer " + preco.Formatar() + " por unidade.");
}

void TFormGestao::AoCobrarOuNao() {
    bool escolhido = false;
    const TItemHonorario item = ItemSelecionado(escolhido);
    if (!escolhido) return;
    const TTabelaPrecos tabela = servico_->Gestao().CarregarPrecos();
    servico_->Gestao().GravarPreco(item, tabela.Precos[static_cast<size_t>(item)], !ItemAtivo(tabela, item));
    AtualizarResumo();
}

void TFormGestao::AoCombinarValor() {
    const int i = LinhaSelecionada(GradeHonorarios);
    if (i < 0) {
        Dialogos().Informar("Escolha um contribuinte na lista.");
        return;
    }
    const TLinhaCarteira linha = Linhas[static_cast<size_t>(i)];
    std::string texto = linha.HonorarioACobrar().Formatar();
    if (!Dialogos().PedirTexto("Valor combinado", PromptValorCombinado(linha), texto)) return;
    TValor valor;
    TErroDominio erro;
    if (!LerValorDigitado(texto, {"Valor combinado", "750,00", false}, valor, erro)) {
        Dialogos().Informar(erro.Mensagem);
        return;
    }
    // Cancelling the reason keeps the note as it was.
    std::string nota = linha.Honorario.ObservacaoCombinado;
    Dialogos().PedirTexto("Valor combinado", "Por que? (aparece no demonstrativo do cliente)", nota);
    servico_->Gestao().GravarHonorario(linha.Cpf.Digitos, servico_->Exercicio(), valor, nota);
    AtualizarResumo();
    MostrarStatus(linha.Nome + " passou a ter valor combinado de " + valor.Formatar() + ".");
}

void TFormGestao::AoVoltarATabela() {
    const int i = LinhaSelecionada(GradeHonorarios);
    if (i < 0) return;
    const TLinhaCarteira linha = Linhas[static_cast<size_t>(i)];
    servico_->Gestao().ExcluirHonorario(linha.Cpf.Digitos, servico_->Exercicio());
    AtualizarResumo();
    MostrarStatus(linha.Nome + " voltou a valer o da tabela.");
}

void TFormGestao::AoFecharDeclaracao() {
    const int i = LinhaSelecionada(GradeCobranca);
    if (i < 0) {
        Dialogos().Informar("Escolha um contribuinte na lista.");
        return;
    }
    const TLinhaCarteira linha = Linhas[static_cast<size_t>(i)];
    if (FechamentoFechado(linha.Fechamento)) {
        Dialogos().Informar("Esta declaracao ja esta fechada.");
        return;
    }
    const TValor valor = ValorDoFechamento(linha);
    if (!Dialogos().Perguntar(PerguntaFechar(linha, valor))) return;
    // Another copy of the program may have closed it since this window read
    // the list: its value and date stand, and this window catches up.
    TFechamento gravado;
    if (!servico_->Gestao().FecharSeAberta(linha.Cpf.Digitos, servico_->Exercicio(), valor, Agora(), "",
                                           gravado)) {
        AtualizarResumo();
        Dialogos().Informar("Esta declaracao ja esta fechada.\r\n\r\nFechada em " +
                            gravado.FechadoEm.FormatarData() + " por " + gravado.Valor.Formatar() + ".");
        return;
    }
    AtualizarResumo();
    MostrarStatus(linha.Nome + " fechada por " + valor.Formatar() + ".");
}

void TFormGestao::AoReabrir() {
    const int i = LinhaSelecionada(GradeCobranca);
    if (i < 0) return;
    const TLinhaCarteira linha = Linhas[static_cast<size_t>(i)];
    if (!FechamentoFechado(linha.Fechamento)) return;
    if (!Dialogos().Perguntar(PerguntaReabrir(linha))) return;
    servico_->Gestao().ExcluirFechamento(linha.Cpf.Digitos, servico_->Exercicio());
    AtualizarResumo();
    MostrarStatus(linha.Nome + " voltou para a bancada.");
}

void TFormGestao::AoRegistrarRecebimento() {
    const int i = LinhaSelecionada(GradeCobranca);
    if (i < 0) {
        Dialogos().Informar("Escolha um contribuinte na lista.");
        return;
    }
    const TLinhaCarteira linha = Linhas[static_cast<size_t>(i)];
    const char* const legenda = "Registrar recebimento";
    std::string texto = linha.SaldoAReceber().Formatar();
    if (!Dialogos().PedirTexto(legenda, linha.Nome + "\r\nValor recebido:", texto)) return;
    TValor valor;
    TErroDominio erro;
    if (!LerValorDigitado(texto, {"Valor recebido", "450,00", true}, valor, erro)) {
        Dialogos().Informar(erro.Mensagem);
        return;
    }
    const double hoje = Agora();
    std::string dataTexto = TDataHora::De(hoje).FormatarData();
    if (!Dialogos().PedirTexto(legenda, "Data do recebimento:", dataTexto)) return;
    TDataHora data;
    if (!LerDataDeRecebimento(dataTexto, hoje, data, erro)) {
        Dialogos().Informar(erro.Mensagem);
        return;
    }
    // Cancel on any box ends the action: nothing is recorded.
    std::string forma = "Pix";
    if (!Dialogos().PedirTexto(legenda, "Forma (Pix, transferencia, dinheiro...):", forma)) return;
    std::string nota;
    if (!Dialogos().PedirTexto(legenda, "Observacao (parcela, acordo, nota):", nota)) return;
    servico_->Gestao().RegistrarPagamento(linha.Cpf.Digitos, servico_->Exercicio(), valor, data.Valor, forma,
                                          nota);
    AtualizarResumo();
    MostrarStatus("Recebimento de " + valor.Formatar() + " registrado para " + linha.Nome + ".");
}

void TFormGestao::AoEstornarRecebimento() {
    const int64_t id = IndiceDaGrade(GradeRecebimentos);
    if (id < 0) {
        Dialogos().Informar("Escolha o recebimento na lista de baixo para estornar.");
        return;
    }
    if (!Dialogos().Perguntar(
            "Estornar este recebimento?\r\n\r\nEle sai do extrato do contribuinte e o saldo "
            "volta a aparecer como a receber."))
        return;
    servico_->Gestao().ExcluirPagamento(id);
    AtualizarResumo();
    MostrarStatus("Recebimento estornado.");
}

// ---- Office reports ----

std::string TFormGestao::NomeDoEscritorio() {
    const std::string nome = TConfigApp(programa_.Armazem).Nome();
    return nome.empty() ? "Escritorio" : nome;
}

TContextoRelatorio TFormGestao::ContextoDoEscritorio() {
    TContextoRelatorio ctx;
    ctx.Nome = NomeDoEscritorio();
    ctx.Exercicio = servico_->Exercicio();
    ctx.AnoBase = AnoBaseDoExercicio(ctx.Exercicio);
    ctx.GeradoEm = TDataHora::De(Agora());
    ctx.Extra = NomeDoEscritorio();
    return ctx;
}

void TFormGestao::GravarRelatorio(IRelatorio& relatorio) {
    if (servico_->Exercicio() == 0) {
        Dialogos().Informar("Nao ha exercicio lido para relatar.");
        return;
    }
    const std::filesystem::path caminho = PastaPadraoRelatorios() / (relatorio.NomeArquivo() + ".pdf");
    try {
        TCursorOcupado cursor;
        relatorio.GerarEmArquivo(caminho);
    } catch (const std::exception& e) {
        Dialogos().Erro(std::string("Nao foi possivel gravar o relatorio.\r\n") + e.what());
        return;
    }
    MostrarStatus("Relatorio gravado em " + caminho.string());
    if (Dialogos().Perguntar("Relatorio gravado em:\r\n" + caminho.string() + "\r\n\r\nAbrir agora?"))
        AbrirOuAvisar(caminho.string());
}

// The office reports total the very rows they list: after a failed reload the
// rows are empty while Resumo, like the panels, keeps the last good load.
void TFormGestao::AoGerarCarteira() {
    TRelatorioCarteira relatorio(ContextoDoEscritorio(), Linhas,
                                 ResumirCarteira(Linhas, servico_->Exercicio()));
    GravarRelatorio(relatorio);
}

void TFormGestao::AoGerarHonorarios() {
    const TTabelaPrecos tabela = servico_->Gestao().CarregarPrecos();
    TRelatorioHonorarios relatorio(ContextoDoEscritorio(), Linhas,
                                   ResumirCarteira(Linhas, servico_->Exercicio()), tabela);
    GravarRelatorio(relatorio);
}

void TFormGestao::AoGerarDemonstrativo() {
    int i = LinhaSelecionada(GradeHonorarios);
    if (i < 0) i = LinhaSelecionada(GradeCobranca);
    if (i < 0) {
        Dialogos().Informar(
            "Escolha um contribuinte em Honorarios ou em Cobranca para emitir o demonstrativo dele.");
        return;
    }
    const TLinhaCarteira& linha = Linhas[static_cast<size_t>(i)];
    TContextoRelatorio ctx = ContextoDoEscritorio();
    ctx.Cpf = linha.Cpf;
    ctx.Nome = linha.Nome;
    TDemonstrativoHonorario relatorio(
        ctx, linha, servico_->Gestao().ListarPagamentos(linha.Cpf.Digitos, servico_->Exercicio()));
    GravarRelatorio(relatorio);
}

}  // namespace quenvar
