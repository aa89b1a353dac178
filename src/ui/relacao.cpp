/*
 * Runs the dialog that lists the declarants in three tabs, one grid for each filing situation.
 * CarregarLinhas fills relacao_ from the declaration folder, and AplicarFiltro hands the rows that
 * pass the search and the group to the grids, then renews titles, empty texts and selection. The
 * grids hold pointers into relacao_, so they are emptied before its rows are replaced or freed.
 * Group changes go through PreencherGrupos and then AplicarFiltro; reports work on the selected
 * row. When the user opens a row, Cpf, Nome and Exercicio are left for the caller and the dialog
 * is accepted.
 */
#include "ui/relacao.hpp"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <exception>
#include <functional>
#include <vector>

#include "infra/armazem.hpp"
#include "infra/marca.hpp"
#include "ui/dialogos.hpp"
#include "ui/grade.hpp"
#include "ui/icones.hpp"
#include "ui/qt_texto.hpp"
#include "ui/relacao_logica.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

// One declaration-type picture of the legend, the same as the grids' image.
QPixmap IconeDaLegenda(int tipo) {
    // The image starts null; DesenharIconeDeTipo gives it its size and content.
    QImage bitmap;
    DesenharIconeDeTipo(bitmap, tipo);
    return QPixmap::fromImage(bitmap);
}

// The positions in ConstruirLayout are written for exactly this size, so a change here means
// moving the bands too.
const QSize kTamanhoRelacao(1200, 681);

// Built once, on the first call, and shared by the three grids. The order of the entries gives the
// column numbers that TextoDaCelula and CorDoChip receive, so a column inserted or moved here must
// be followed there.
const std::vector<TColunaGrade>& ColunasDaRelacao() {
    static const std::vector<TColunaGrade> colunas = {
        {"Tipo", "", TTipoColuna::tcIcone, Qt::AlignLeft, false},
        {"A/E/S", "S", TTipoColuna::tcTexto, Qt::AlignHCenter, false},
        {"CPF numero", "111.444.777-35", TTipoColuna::tcTexto, Qt::AlignLeft, false},
        {"Nome", "MARIA APARECIDA DE OLIVEIRA", TTipoColuna::tcTexto, Qt::AlignLeft, true},
        {"Grupos", "Prioritarios", TTipoColuna::tcTexto, Qt::AlignLeft, false},
        {"Resultado", "A restituir 100.000,00", TTipoColuna::tcChip, Qt::AlignLeft, false},
        {"Pendencias", "2 impeditiva(s), 3 atencao", TTipoColuna::tcChip, Qt::AlignLeft, false},
        {"Recibo", "0123456789", TTipoColuna::tcTexto, Qt::AlignLeft, false},
        {"Entregue em", "31/12/2025 23:59:59", TTipoColuna::tcTexto, Qt::AlignLeft, false},
    };
    return colunas;
}

}  // namespace

// FS is taken from raiz_ because the parameter has already been moved from. The steps below depend
// on each other: CriarAba needs the tab widget of ConstruirLayout and the pictures in IconesTipo,
// and the row menu must exist before a grid can ask for it. Preparar comes last, and an exception
// from its load leaves the constructor and reaches whoever was opening the dialog.
TFormRelacao::TFormRelacao(TRaizPrograma raiz, QWidget* dono)
    : QDialog(dono), raiz_(std::move(raiz)), FS(raiz_.FS), Paleta(ObterPaleta()) {
    relacao_ = std::make_unique<TRelacaoDeclarantes>(FS, raiz_.Armazem);
    IconesTipo = CriarIconesDeTipo();
    ConstruirLayout();
    ConstruirMenus();
    for (int aba = 0; aba < 3; ++aba) Grades[static_cast<size_t>(aba)] = CriarAba(SituacaoDaAba(aba));
    Abas->setCurrentIndex(0);
    AplicarAparencia();
    InstalarTeclaAjuda(this, "relacao");
    // Below this size the footer's buttons would cover the legend and the
    // grid would show too few rows: the window scrolls instead.
    AjustarATela(*this, kTamanhoRelacao, {1040, 432});
    Preparar();
}

// The grids are child widgets, deleted by the QWidget base destructor after the members of this
// class, relacao_ with its rows included, are already gone.
TFormRelacao::~TFormRelacao() {
    // The grids only point at the rows; let them forget before the rows go.
    for (TGradeRelacao* g : Grades)
        if (g) g->Limpar();
}

// Places the controls by absolute coordinates in four stacked bands: 96 for the logo, 48 for the
// search, 449 for the tabs and 88 for the footer, 681 together. Anchors then make them follow a
// resize.
void TFormRelacao::ConstruirLayout() {
    // The title is cut in two literals on purpose: a hex escape takes as many hex digits as follow
    // it, so the c of "cio" would otherwise be read as part of the last byte.
    setWindowTitle(
        ParaQt("Relacao de Declarantes no Exerc\xC3\xAD"
               "cio Corrente"));
    // Maximising shows more rows on a large screen.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(kTamanhoRelacao);
    setFont(FontePx(13));

    Faixa = new QWidget(this);
    Faixa->setGeometry(0, 0, 1200, 96);
    ImgLogo = new QLabel(Faixa);
    ImgLogo->setGeometry(24, 14, 224, 68);
    ImgLogo->setAlignment(Qt::AlignCenter);
    LblExercicio = NovoRotuloPx(Faixa, 264, 8, "", 13, true);

    BarraBusca = new QWidget(this);
    BarraBusca->setGeometry(0, 96, 1200, 48);
    CbCampo = new QComboBox(BarraBusca);
    CbCampo->setGeometry(24, 10, 170, 28);
    CbCampo->addItems({ParaQt("Pesquisar por nome"), ParaQt("Pesquisar por CPF")});
    CbCampo->setCurrentIndex(0);
    CbGrupo = new QComboBox(BarraBusca);
    CbGrupo->setGeometry(204, 10, 200, 28);
    EdBusca = new QLineEdit(BarraBusca);
    EdBusca->setGeometry(414, 10, 612, 28);
    EdBusca->setPlaceholderText(ParaQt("Entre com a informacao para pesquisa"));
    BtnAtualizar = NovoBotao(BarraBusca, {1036, 8, 140, 28}, "Atualizar", 13);

    Abas = new QTabWidget(this);
    Abas->setGeometry(0, 144, 1200, 681 - 144 - 88);

    Rodape = new QWidget(this);
    Rodape->setGeometry(0, 681 - 88, 1200, 88);
    LblLegendaTipo = NovoRotuloPx(Rodape, 174, 7, "Tipo de declaracao", 11, true);
    ImgCompleta = new QLabel(Rodape);
    ImgCompleta->setGeometry(174, 27, 16, 16);
    ImgCompleta->setPixmap(IconeDaLegenda(0));
    LblCompleta = NovoRotuloPx(Rodape, 198, 27, "Deducoes legais (completa)", 11);
    ImgSimplificada = new QLabel(Rodape);
    ImgSimplificada->setGeometry(174, 47, 16, 16);
    ImgSimplificada->setPixmap(IconeDaLegenda(1));
    LblSimplificada = NovoRotuloPx(Rodape, 198, 47, "Desconto simplificado", 11);
    LblStatus = new QLabel(Rodape);
    LblStatus->setGeometry(380, 59, 796, 17);
    LblStatus->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LblStatus->setFont(FontePx(11));
    BtnAbrir = NovoBotao(Rodape, {380, 22, 160, 30}, "Abrir contribuinte", 13);
    // Makes Enter open the selected taxpayer, also while the cursor is in the search edit.
    BtnAbrir->setDefault(true);
    BtnRelatorios = NovoBotao(Rodape, {550, 22, 130, 30}, "Relatorios", 13);
    BtnAgrupar = NovoBotao(Rodape, {850, 22, 100, 30}, "Agrupar", 13);
    BtnCriarGrupo = NovoBotao(Rodape, {960, 22, 110, 30}, "Criar grupo", 13);
    BtnFechar = NovoBotao(Rodape, {1086, 22, 90, 30}, "Fechar", 13);

    // The bands stretch with the window and the tabs take the rest; the two
    // first footer buttons stay by the legend and the others at the right.
    for (QWidget* w : std::initializer_list<QWidget*>{Faixa, BarraBusca, EdBusca, LblStatus})
        Ancorar(w, akEsquerda | akTopo | akDireita);
    for (QWidget* w : {BtnAtualizar, BtnAgrupar, BtnCriarGrupo, BtnFechar}) Ancorar(w, akTopo | akDireita);
    Ancorar(Abas, akTodas);
    Ancorar(Rodape, akEsquerda | akDireita | akBase);

    CarregarLogo();

    // Connected after the controls have their first values: filling CbCampo changes its index, and
    // AplicarFiltro would then run over grids that are not yet created.
    connect(CbCampo, &QComboBox::currentIndexChanged, this, &TFormRelacao::AoDigitarBusca);
    connect(CbGrupo, &QComboBox::currentIndexChanged, this, &TFormRelacao::AoDigitarBusca);
    connect(EdBusca, &QLineEdit::textChanged, this, &TFormRelacao::AoDigitarBusca);
    connect(BtnAtualizar, &QPushButton::clicked, this, &TFormRelacao::AoClicarAtualizar);
    connect(Abas, &QTabWidget::currentChanged, this, &TFormRelacao::AoTrocarAba);
    connect(BtnAbrir, &QPushButton::clicked, this, &TFormRelacao::AoClicarAbrir);
    connect(BtnRelatorios, &QPushButton::clicked, this, &TFormRelacao::AoClicarRelatorios);
    connect(BtnAgrupar, &QPushButton::clicked, this, &TFormRelacao::AoClicarAgrupar);
    connect(BtnCriarGrupo, &QPushButton::clicked, this, &TFormRelacao::AoClicarCriarGrupo);
    connect(BtnFechar, &QPushButton::clicked, this, &TFormRelacao::AoClicarFechar);
}

// The office's own logo when it loads, else the program's default one.
void TFormRelacao::CarregarLogo() {
    // A null pixmap stands for no logo. An empty path, a picture that does not load and an
    // exception all end in that state, which leads to the default below.
    QPixmap logo;
    try {
        const std::filesystem::path caminho = TMarcaEscritorio().LogoEscritorio();
        if (!caminho.empty()) logo.load(ParaQt(caminho.string()));
    } catch (const std::exception&) {
        logo = QPixmap();
    }
    if (logo.isNull()) logo = CarregarLogoFaixa();
    // Fitted into the 224 x 68 label without distortion: a 448 x 68 picture becomes 224 x 34.
    if (!logo.isNull())
        ImgLogo->setPixmap(logo.scaled(ImgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Builds the fixed entries of the report and row menus. MenuGrupos stays empty here, because its
// entries depend on the selected row and MontarMenuGrupos makes them at each use.
void TFormRelacao::ConstruirMenus() {
    MenuRelatorios = new QMenu(this);
    MenuGrupos = new QMenu(this);
    MenuLinha = new QMenu(this);

    MiAbrir = MenuLinha->addAction(ParaQt("Abrir contribuinte"));
    connect(MiAbrir, &QAction::triggered, this, &TFormRelacao::AoClicarAbrir);
    MenuLinha->addSeparator();
    struct Item {
        const char* texto;
        int tag;
    };
    // The tags 0 to 2 are cast to TTipoRelatorio in EscolherRelatorio, so they must keep matching
    // that enum's values; -1 asks for the three to be printed. A null text marks a separator.
    const Item itens[] = {{"Analise de caixa", 0},
                          {"Evolucao patrimonial", 1},
                          {"Preparacao da declaracao", 2},
                          {nullptr, 0},
                          {"Imprimir os tres", -1}};
    // The same report entries go into the footer button's menu and the row's context menu.
    for (QMenu* menu : {MenuRelatorios, MenuLinha}) {
        for (const Item& item : itens) {
            if (!item.texto) {
                menu->addSeparator();
                continue;
            }
            QAction* acao = menu->addAction(ParaQt(item.texto));
            acao->setData(item.tag);
            // Copied for the lambda, which runs long after the local array of items is gone.
            const int tag = item.tag;
            connect(acao, &QAction::triggered, this, [this, tag] { EscolherRelatorio(tag); });
        }
    }
    connect(MenuLinha, &QMenu::aboutToShow, this, [this] { Protegido([this] { AoAbrirMenuDaLinha(); }); });
}

// Tabs are appended in call order, and the constructor calls this with SituacaoDaAba(0) to
// SituacaoDaAba(2); the index of a tab and the index in Grades therefore agree. The callbacks must
// be set before rows arrive, since the grid asks them for text, colour and picture.
TGradeRelacao* TFormRelacao::CriarAba(TSituacaoDeclaracao situacao) {
    auto* grade = new TGradeRelacao(Abas);
    Abas->addTab(grade, ParaQt(SituacaoDeclaracaoTexto(situacao)));
    grade->Imagens = IconesTipo;
    // Asks relacao_ for the groups at each call, so a cell shows a changed association on the next
    // repaint without reloading the rows.
    grade->OnTextoDaCelula = [this](const TLinhaContribuinte& linha, int coluna) {
        return TextoDaCelula(linha, coluna, relacao_->Grupos());
    };
    // Turns the colour kind, decided without any palette, into a colour of the current theme;
    // other kinds give an invalid QColor.
    grade->OnCorDoChip = [this](const TLinhaContribuinte& linha, int coluna) -> QColor {
        switch (CorDoChip(linha, coluna)) {
            case TCorChip::ccSucesso:
                return Paleta.Sucesso;
            case TCorChip::ccAtencao:
                return Paleta.Atencao;
            case TCorChip::ccErro:
                return Paleta.Erro;
            default:
                return QColor();
        }
    };
    grade->OnImagem = [](const TLinhaContribuinte& linha, bool estado) {
        return estado ? -1 : ImagemDoTipo(linha);
    };
    grade->DefinirColunas(ColunasDaRelacao());

    connect(grade, &QAbstractItemView::doubleClicked, this,
            [this] { Protegido([this] { AbrirSelecionado(); }); });
    grade->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grade, &QWidget::customContextMenuRequested, this, [this, grade](const QPoint& pos) {
        Protegido([&] {
            // The row under the mouse becomes the selection, so the menu acts on it.
            const QModelIndex indice = grade->indexAt(pos);
            // A click below the last row gives an invalid index and leaves the selection alone, so
            // the menu then still refers to the row chosen earlier.
            if (indice.isValid()) grade->setCurrentIndex(indice);
            // Called here although aboutToShow does it too: with SemPopups set the menu is not
            // popped up, that signal does not come, and the entries would keep their old state.
            AoAbrirMenuDaLinha();
            if (LinhaSelecionada()) MostrarMenu(MenuLinha, grade->viewport()->mapToGlobal(pos));
        });
    });
    return grade;
}

// Runs after the grids are created, because it themes them as well. The label colours differ by
// band, so each is set apart from the window's palette.
void TFormRelacao::AplicarAparencia() {
    AplicarFonte(this);
    PintarFundo(this, Paleta.Fundo);
    PintarTexto(this, Paleta.Texto);
    PintarFundo(Faixa, Paleta.Faixa);
    PintarTexto(LblExercicio, Paleta.TextoFaixa);
    PintarFundo(BarraBusca, Paleta.Superficie);
    PintarFundo(Rodape, Paleta.Superficie);
    PintarTexto(LblLegendaTipo, Paleta.Texto);
    for (QLabel* l : {LblCompleta, LblSimplificada, LblStatus}) PintarTexto(l, Paleta.TextoSecundario);
    for (TGradeRelacao* g : Grades)
        if (g) g->AplicarTema();
}

// The order matters: the filter reads the group combo, so the groups come first, and the rows must
// be loaded before AplicarFiltro can hand them to the grids.
void TFormRelacao::Preparar() {
    PreencherGrupos();
    CarregarLinhas();
    AplicarFiltro();
}

// Replaces the rows in relacao_ and leaves the grids empty; the caller has to run AplicarFiltro to
// show them. When the load raises, the exception goes on after the labels are renewed, and the
// callers' filter step is not reached.
void TFormRelacao::CarregarLinhas() {
    // The rows are about to be replaced: no grid may keep pointing at them,
    // also when the load fails half-way.
    for (TGradeRelacao* g : Grades) {
        g->Limpar();
        g->Recarregar();
    }
    // The band and the status line follow the load, also when it fails.
    auto mostrar = [this] {
        // Kept as a member because the reports and the main window, once a taxpayer is opened,
        // read the year from here.
        Exercicio = relacao_->Exercicio();
        LblExercicio->setText(ParaQt(relacao_->TextoExercicio()));
        LblExercicio->adjustSize();
        LblStatus->setText(ParaQt(relacao_->TextoStatus()));
    };
    // Lasts until the function is left, by return or by exception, so the busy cursor is gone
    // before a guard further out shows its message.
    TCursorOcupado ocupado;
    try {
        // Each load takes the folder the settings name now.
        relacao_->Leitor().DefinirRaiz(raiz_.PastaPgd());
        // From here the former rows may no longer exist, and pointers taken from LinhaSelecionada
        // before this call must not be used.
        relacao_->Carregar();
    } catch (...) {
        mostrar();
        throw;
    }
    mostrar();
}

// Unlike Preparar it leaves the group combo as it is, so the chosen group and the search text keep
// applying to the fresh rows.
void TFormRelacao::Recarregar() {
    CarregarLinhas();
    AplicarFiltro();
}

// Read from the controls at each call, with no stored copy, so counts, empty texts and grids agree
// as long as the controls do not change between them. Anything but position 1 in CbCampo searches
// by name.
TFiltroRelacao TFormRelacao::FiltroAtual() const {
    return {GrupoEscolhido(), DeQt(EdBusca->text()),
            CbCampo->currentIndex() == 1 ? TCampoBusca::cbCpf : TCampoBusca::cbNome};
}

bool TFormRelacao::PassaNoFiltro(const TLinhaContribuinte& linha) {
    // The namespace is needed: the member of the same name hides the free function, and an
    // unqualified call would not compile.
    return quenvar::PassaNoFiltro(linha, FiltroAtual(), relacao_->Grupos());
}

void TFormRelacao::AplicarFiltro() {
    // A refresh (a group made or toggled, a filter changed) keeps the row the
    // user had chosen while it still passes, so the next action applies to it.
    const TLinhaContribuinte* escolhida = LinhaSelecionada();
    // The digits are copied before the grids are emptied, since the selection disappears with
    // their rows. A CPF also finds the person again after a reload, when the old row pointer would
    // be useless.
    const std::string cpfEscolhido = escolhida ? escolhida->Cpf.Digitos : std::string();
    for (TGradeRelacao* g : Grades) g->Limpar();
    // Rows are added by reference to the elements of relacao_, in their order there; the situation
    // of a row decides its tab, so it appears in one grid at most.
    for (const TLinhaContribuinte& linha : relacao_->Linhas())
        if (PassaNoFiltro(linha))
            Grades[static_cast<size_t>(AbaDaSituacao(linha.Situacao))]->Adicionar(linha);
    // The empty text is set before Recarregar, so a grid left without rows shows the message for
    // the present filter and not the previous one.
    for (int aba = 0; aba < 3; ++aba) {
        AtualizarTextoVazio(SituacaoDaAba(aba));
        Grades[static_cast<size_t>(aba)]->Recarregar();
    }
    for (int aba = 0; aba < 3; ++aba) {
        // The title carries the number of rows that pass, not the number loaded: with 12 loaded in
        // a situation and 3 matching the search, the tab is titled for 3.
        const TSituacaoDeclaracao situacao = SituacaoDaAba(aba);
        Abas->setTabText(aba, ParaQt(TituloDaAba(situacao, ContarNaSituacao(situacao))));
    }
    // Whoever shows the count of visible rows follows every change.
    if (OnFiltroAplicado) OnFiltroAplicado();
    // The callback above has already run at this point, so it may count rows but cannot count on a
    // selection.
    if (cpfEscolhido.empty()) return;
    // Searching the current tab is enough, because the selection was taken from it. A row that no
    // longer passes is not found, and nothing is selected on its behalf.
    TGradeRelacao* grade = GradeAtual();
    for (int no = 0; no < grade->NumeroDeNos(); ++no)
        if (grade->ObjetoDoNo(no)->Cpf.Digitos == cpfEscolhido) {
            grade->setCurrentIndex(grade->model()->index(no, 0));
            break;
        }
}

// Picks the message for a grid without rows from three facts: whether anything was loaded, what
// the filter hides in this situation, and the text of an index failure.
void TFormRelacao::AtualizarTextoVazio(TSituacaoDeclaracao situacao) {
    Grades[static_cast<size_t>(AbaDaSituacao(situacao))]->TextoVazio =
        TextoVazioDaAba(situacao, relacao_->Linhas().empty(),
                        OcultasPeloFiltro(relacao_->Linhas(), situacao, FiltroAtual(), relacao_->Grupos()),
                        relacao_->TextoFalhaIndice());
}

// Counts over the loaded rows and not over the grids, so the result is right even while the grids
// are being refilled.
int TFormRelacao::ContarNaSituacao(TSituacaoDeclaracao situacao) {
    int n = 0;
    for (const TLinhaContribuinte& linha : relacao_->Linhas())
        if (linha.Situacao == situacao && PassaNoFiltro(linha)) ++n;
    return n;
}

// The sum over the three tabs; the main window shows it in its status bar through
// OnFiltroAplicado.
int TFormRelacao::ContarVisiveis() {
    int n = 0;
    for (int aba = 0; aba < 3; ++aba) n += ContarNaSituacao(SituacaoDaAba(aba));
    return n;
}

std::string TFormRelacao::TextoStatus() const {
    return DeQt(LblStatus->text());
}

// The first entry and an empty combo (index -1) both give an empty id. Other entries carry their
// group's id as item data, so two groups are told apart by id and not by the text shown.
std::string TFormRelacao::GrupoEscolhido() const {
    if (CbGrupo->currentIndex() <= 0) return {};
    return DeQt(CbGrupo->currentData().toString());
}

TSituacaoDeclaracao TFormRelacao::SituacaoDaAbaAtual() const {
    return SituacaoDaAba(Abas->currentIndex());
}

TGradeRelacao* TFormRelacao::GradeAtual() const {
    return Grades[static_cast<size_t>(AbaDaSituacao(SituacaoDaAbaAtual()))];
}

// Null when the current tab has no selected row; callers test it. The pointer leads into relacao_
// and holds until the next load.
const TLinhaContribuinte* TFormRelacao::LinhaSelecionada() const {
    return GradeAtual()->ObjetoSelecionado();
}

// Shared by the button, the double click and the row menu. Without a row it asks for one and the
// dialog stays open.
void TFormRelacao::AbrirSelecionado() {
    const TLinhaContribuinte* linha = LinhaSelecionada();
    if (!linha) {
        Dialogos().Informar(kSelecioneContribuinte);
        return;
    }
    // Copied into members because the caller reads them after exec returns. Exercicio is already
    // there from the last load.
    Cpf = linha->Cpf;
    Nome = linha->Nome;
    accept();
}

// Hides the separators along with the entries, so a menu opened without a row shows nothing to act
// on.
void TFormRelacao::AoAbrirMenuDaLinha() {
    const bool comLinha = LinhaSelecionada() != nullptr;
    for (QAction* acao : MenuLinha->actions()) acao->setVisible(comLinha);
    MiAbrir->setEnabled(comLinha);
}

// popup returns at once, unlike exec, so code after this call runs while the menu is still open.
// SemPopups leaves the menu built but not shown.
void TFormRelacao::MostrarMenu(QMenu* menu, const QPoint& ponto) {
    if (!SemPopups) menu->popup(ponto);
}

// ---- Groups ----

void TFormRelacao::PreencherGrupos() {
    // The choice is kept by position and not by id; IndiceMantido fits the old position to the new
    // number of entries.
    const int anterior = CbGrupo->currentIndex();
    const std::vector<TItemGrupoFiltro> itens = ItensDoFiltroDeGrupos(relacao_->Grupos());
    // The callers filter again once the items are back.
    const QSignalBlocker bloqueio(CbGrupo);
    // With signals on, clear and the first addItem would change the index and run AplicarFiltro
    // over a half-filled combo.
    CbGrupo->clear();
    for (const TItemGrupoFiltro& item : itens)
        CbGrupo->addItem(ParaQt(item.Texto),
                         item.GrupoId.empty() ? QVariant() : QVariant(ParaQt(item.GrupoId)));
    CbGrupo->setCurrentIndex(IndiceMantido(anterior, CbGrupo->count()));
}

// Rebuilt from scratch each time, because the ticks belong to the row selected now. clear also
// deletes the old actions and their connections, so a click does not toggle a group twice.
void TFormRelacao::MontarMenuGrupos() {
    MenuGrupos->clear();
    const TLinhaContribuinte* linha = LinhaSelecionada();
    TRepositorioGrupos& grupos = relacao_->Grupos();
    const std::vector<TGrupo> lista = grupos.Grupos();
    for (const TGrupo& g : lista) {
        QAction* acao = MenuGrupos->addAction(ParaQt(g.Nome));
        // Qt flips the tick itself on a click, but the repository decides: AlternarGrupo asks it
        // for the real state, and the next build sets the tick from there.
        acao->setCheckable(true);
        acao->setChecked(linha && grupos.EstaAssociado(linha->Cpf.Digitos, g.Id));
        acao->setData(ParaQt(g.Id));
        // An own copy for the lambda; the list of groups ends with this function, while the click
        // comes later.
        const std::string id = g.Id;
        connect(acao, &QAction::triggered, this,
                [this, id] { Protegido([this, id] { AlternarGrupo(id); }); });
    }
    // Shown disabled, so the menu explains why it has no groups and offers creation just below.
    if (lista.empty()) MenuGrupos->addAction(ParaQt("Nenhum grupo criado ainda"))->setEnabled(false);
    MenuGrupos->addSeparator();
    connect(MenuGrupos->addAction(ParaQt("Criar grupo...")), &QAction::triggered, this,
            [this] { Protegido([this] { CriarGrupo(); }); });
}

// The check comes before the menu is built: associating needs a taxpayer, and without one the user
// gets a message instead of a menu of dead entries.
void TFormRelacao::MostrarMenuGrupos(const QPoint& ponto) {
    if (!LinhaSelecionada()) {
        Dialogos().Informar(kSelecioneParaGrupos);
        return;
    }
    MontarMenuGrupos();
    MostrarMenu(MenuGrupos, ponto);
}

void TFormRelacao::MostrarMenuRelatorios(const QPoint& ponto) {
    if (!LinhaSelecionada()) {
        Dialogos().Informar(kSelecioneParaRelatorio);
        return;
    }
    MostrarMenu(MenuRelatorios, ponto);
}

// Toggles by what the repository says, so calling it twice restores the first state. The row can
// be missing when the selection changed after the menu was built; then nothing happens.
void TFormRelacao::AlternarGrupo(const std::string& grupoId) {
    const TLinhaContribuinte* linha = LinhaSelecionada();
    if (!linha) return;
    TRepositorioGrupos& grupos = relacao_->Grupos();
    const std::string cpf = linha->Cpf.Digitos;
    if (grupos.EstaAssociado(cpf, grupoId))
        grupos.Desassociar(cpf, grupoId);
    else
        grupos.Associar(cpf, grupoId);
    // The combo first, then the rows, because AplicarFiltro reads the chosen group from the combo.
    // When that filter no longer accepts the row, it leaves the grid and the selection with it.
    PreencherGrupos();
    AplicarFiltro();
    // Last, so that the grid already shows the change while a message from the store is open.
    AvisarDocumentoGuardado(grupos.Aviso());
}

void TFormRelacao::CriarGrupo() {
    std::string nome;
    // When the input box is cancelled nothing is created, and the selection stays as it was.
    if (!Dialogos().PedirTexto("Criar grupo",
                               "Nome do grupo (por exemplo: Familia Pelvora, Empresa X):", nome))
        return;
    std::string id;
    // A repeated name is an ordinary answer and gets a plain message; other failures go on to the
    // guard of the caller.
    try {
        id = relacao_->Grupos().Criar(nome, 0);
    } catch (const EGrupoDuplicado& e) {
        Dialogos().Informar(e.what());
        return;
    }
    // The new group takes in the selected taxpayer at once. With no row selected it is created
    // empty.
    if (const TLinhaContribuinte* linha = LinhaSelecionada())
        relacao_->Grupos().Associar(linha->Cpf.Digitos, id);
    PreencherGrupos();
    AplicarFiltro();
    AvisarDocumentoGuardado(relacao_->Grupos().Aviso());
}

// ---- Reports ----

void TFormRelacao::EscolherRelatorio(int tag) {
    // The menu lambdas call this without a guard of their own, so the guard sits here.
    Protegido([this, tag] {
        if (tag < 0)
            ImprimirOsTres();
        else
            GerarRelatorio(static_cast<TTipoRelatorio>(tag));
    });
}

void TFormRelacao::GerarRelatorio(TTipoRelatorio tipo) {
    const TLinhaContribuinte* linha = LinhaSelecionada();
    if (!linha) return;
    // Made for each request, so it works with the folder the settings name at this moment, just as
    // the load does.
    TServicoRelatorios servico(FS, raiz_.PastaPgd());
    std::filesystem::path caminho;
    // The box of a failure comes after the hourglass is gone.
    TErroDominio erro;
    bool gerado = false;
    {
        TCursorOcupado ocupado;
        gerado = servico.Gerar(tipo, linha->Nome, linha->Cpf, Exercicio, caminho, erro);
    }
    if (!gerado) {
        Dialogos().Informar(TextoFalhaRelatorio(erro));
        return;
    }
    // Reached after a successful report, when Gerar has filled caminho. Opening the file is left
    // to the user's answer.
    if (Dialogos().Perguntar(PerguntaAbrirRelatorio(caminho))) AbrirOuAvisar(caminho.string());
}

void TFormRelacao::ImprimirOsTres() {
    const TLinhaContribuinte* linha = LinhaSelecionada();
    if (!linha) return;
    // Tested before anything is generated, so a machine without a printer does not spend time on
    // files it cannot print.
    if (!HaImpressora()) {
        Dialogos().Informar(kSemImpressora);
        return;
    }
    TServicoRelatorios servico(FS, raiz_.PastaPgd());
    std::vector<std::filesystem::path> arquivos;
    // Counts the files that went to the printer. One that fails does not stop the others, so the
    // result may be, for instance, 2 of 3.
    int impressos = 0;
    TErroDominio erro;
    bool gerados = false;
    {
        TCursorOcupado ocupado;
        // The year comes before the CPF here, the reverse of the call to Gerar. Printing stays
        // within the same block, so the busy cursor covers it as well.
        gerados = servico.GerarTodos(linha->Nome, Exercicio, linha->Cpf, arquivos, erro);
        if (gerados)
            for (const std::filesystem::path& arquivo : arquivos)
                if (ImprimirArquivo(arquivo)) ++impressos;
    }
    if (!gerados) {
        Dialogos().Informar(TextoFalhaRelatorio(erro));
        return;
    }
    // Compares printed with generated files and chooses both the wording and the kind of box,
    // which keeps that decision apart from the window.
    const TAvisoImpressao aviso = AvisoDaImpressao(impressos, static_cast<int>(arquivos.size()), linha->Nome);
    switch (aviso.Tipo) {
        case TTipoAvisoImpressao::taInformar:
            Dialogos().Informar(aviso.Texto);
            break;
        case TTipoAvisoImpressao::taAvisar:
            Dialogos().Avisar(aviso.Texto);
            break;
        case TTipoAvisoImpressao::taPerguntarPasta:
            // Offers the folder of the reports, where the generated files can be opened by hand.
            if (Dialogos().Perguntar(aviso.Texto)) AbrirOuAvisar(servico.PastaRelatorios().string());
            break;
    }
}

// ---- Handlers ----

void TFormRelacao::AoClicarAtualizar() {
    // Loading can raise on a folder that cannot be read. The slots go through Protegido because an
    // exception must not travel through Qt's event loop.
    Protegido([this] { Recarregar(); });
}

void TFormRelacao::AoDigitarBusca() {
    // Runs at each keystroke and at each change of either combo. It filters the rows in memory and
    // reads no files, so the grids can follow the typing.
    Protegido([this] { AplicarFiltro(); });
}

// The current tab is read from Abas whenever it is needed, so switching tabs leaves no state to
// update here.
void TFormRelacao::AoTrocarAba(int) {}

void TFormRelacao::AoClicarAbrir() {
    Protegido([this] { AbrirSelecionado(); });
}

void TFormRelacao::AoClicarFechar() {
    // Makes exec return something other than Accepted, so the main window restores the status text
    // instead of opening a taxpayer.
    reject();
}

void TFormRelacao::AoClicarRelatorios() {
    // The point is the lower left corner of the button, so the menu drops down right below it.
    Protegido(
        [this] { MostrarMenuRelatorios(BtnRelatorios->mapToGlobal(QPoint(0, BtnRelatorios->height()))); });
}

void TFormRelacao::AoClicarAgrupar() {
    Protegido([this] { MostrarMenuGrupos(BtnAgrupar->mapToGlobal(QPoint(0, BtnAgrupar->height()))); });
}

void TFormRelacao::AoClicarCriarGrupo() {
    // Does not ask for a selected row, unlike the two menu buttons: a group may be created without
    // a member.
    Protegido([this] { CriarGrupo(); });
}

}  // namespace quenvar
