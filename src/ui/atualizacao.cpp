/*
 * Shows an offered update in a dialog and links the update check to the program's windows.
 * TFormAtualizacao builds its controls once, and Mostrar fills them from the manifest. Every way
 * of closing it ends in a result number, which RespostaDoDialogo turns back into an answer for
 * Oferecer. TInterfaceAtualizacaoQt offers this dialog, messages, the wait cursor and the exit to
 * the check, while VerificarAtualizacoes creates that interface for a single run.
 */
#include "ui/atualizacao.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

// Used both as the starting size and in the final fit to the screen, so the fixed positions in
// ConstruirLayout are laid out against it.
const QSize kTamanhoAtualizacao(560, 420);

void CorDeFundo(QWidget* w, const QColor& cor, QPalette::ColorRole papel) {
    QPalette p = w->palette();
    p.setColor(papel, cor);
    w->setPalette(p);
    // Without automatic filling, Qt would not paint the palette's background for an ordinary child
    // widget.
    w->setAutoFillBackground(true);
}

// The label is sized for the font in force now, so a later change of font or text needs a new
// adjustSize. The parent widget owns it.
QLabel* NovoRotulo(QWidget* pai, int x, int y, const char* texto, int pontos, bool negrito = false) {
    auto* l = new QLabel(ParaQt(texto), pai);
    QFont f = l->font();
    f.setPointSize(pontos);
    f.setBold(negrito);
    l->setFont(f);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The decimal separator of the regional settings, one ASCII character.
char SeparadorDecimal() {
    const QString ponto = QLocale().decimalPoint();
    // Brazilian Portuguese gives ','. A separator of several characters or outside ASCII does not
    // fit a char and becomes '.'.
    return ponto.size() == 1 && ponto[0].unicode() < 128 ? static_cast<char>(ponto[0].unicode()) : '.';
}

void DefinirTexto(QLabel* rotulo, const std::string& texto) {
    rotulo->setText(ParaQt(texto));
    // A wrapping label keeps the area given to it by the layout; adjusting it here would change
    // the room reserved for its lines.
    if (!rotulo->wordWrap()) rotulo->adjustSize();
}

}  // namespace

TFormAtualizacao::TFormAtualizacao(QWidget* dono) : QDialog(dono), Paleta(ObterPaleta()) {
    // The controls must exist before AplicarAparencia colours them, and their fonts must be final
    // before the labels are measured again.
    ConstruirLayout();
    AplicarAparencia();
    // Sizes follow the font family that AplicarFonte gave the texts.
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->wordWrap()) l->adjustSize();
    InstalarTeclaAjuda(this, "atualizacao");
    AjustarATela(*this, kTamanhoAtualizacao);
}

TFormAtualizacao::~TFormAtualizacao() = default;

std::unique_ptr<TFormAtualizacao> TFormAtualizacao::Criar(QWidget* dono,
                                                          const TManifestoAtualizacao& manifesto) {
    // The dialog is filled but not yet shown; the caller owns it and decides how to run it.
    auto dialogo = std::make_unique<TFormAtualizacao>(dono);
    dialogo->Mostrar(manifesto);
    return dialogo;
}

void TFormAtualizacao::ConstruirLayout() {
    setWindowTitle(ParaQt("Atualizacao disponivel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kTamanhoAtualizacao);
    QFont fonte(NomeFonte());
    fonte.setPointSize(10);
    setFont(fonte);

    LblTitulo = NovoRotulo(this, 24, 24, "Uma versao nova do Quenvar", 12, true);
    LblVersao = NovoRotulo(this, 24, 54, "", 10);
    LblObrigatoria = NovoRotulo(this, 24, 80, "", 10, true);
    // Replaces the size measured from the empty text with a fixed area, since the wrapped notice
    // may need more than one line.
    LblObrigatoria->setGeometry(24, 80, 500, 34);
    LblObrigatoria->setWordWrap(true);
    LblObrigatoria->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblObrigatoria->hide();
    LblNotasTitulo = NovoRotulo(this, 24, 124, "O que mudou", 8);

    MemoNotas = new QPlainTextEdit(this);
    MemoNotas->setGeometry(24, 144, 508, 180);
    MemoNotas->setReadOnly(true);
    MemoNotas->setFrameShape(QFrame::Box);
    MemoNotas->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keeps the keyboard focus off the read-only notes, so it goes to the buttons.
    MemoNotas->setFocusPolicy(Qt::NoFocus);

    LblTamanho = NovoRotulo(this, 24, 334, "", 8);

    // The row lines up with the notes: 328 + 204 = 532, the same right edge as 24 + 508. The gaps
    // are 12 pixels: 216 + 100 = 316 before this button, and 24 + 180 = 204 before "Depois".
    BtnAtualizar = NovoBotao(this, {328, 364, 204, 32}, "Atualizar agora");
    BtnAtualizar->setDefault(true);
    BtnDepois = NovoBotao(this, {216, 364, 100, 32}, "Depois");
    BtnPular = NovoBotao(this, {24, 364, 180, 32}, "Pular esta versao");

    // A larger window gives the notes more room; what lies below them follows the bottom edge.
    Ancorar(LblObrigatoria, akEsquerda | akTopo | akDireita);
    Ancorar(MemoNotas, akTodas);
    for (QWidget* w : std::initializer_list<QWidget*>{LblTamanho, BtnPular}) Ancorar(w, akEsquerda | akBase);
    for (QWidget* w : {BtnAtualizar, BtnDepois}) Ancorar(w, akDireita | akBase);

    // done closes the dialog and makes exec return the given number, so each button's answer
    // travels as the enum's integer value.
    connect(BtnAtualizar, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(TRespostaOferta::Atualizar)); });
    connect(BtnDepois, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(TRespostaOferta::Depois)); });
    connect(BtnPular, &QPushButton::clicked, this,
            [this] { done(static_cast<int>(TRespostaOferta::Pular)); });
}

void TFormAtualizacao::AplicarAparencia() {
    AplicarFonte(this);
    CorDeFundo(this, Paleta.Fundo, QPalette::Window);
    PintarTexto(this, Paleta.Texto);
    PintarTexto(LblTitulo, Paleta.Texto);
    for (QLabel* l : {LblVersao, LblNotasTitulo, LblTamanho}) PintarTexto(l, Paleta.TextoSecundario);
    PintarTexto(LblObrigatoria, Paleta.Atencao);
    // A text edit paints its area with the Base role, whereas the form itself uses Window.
    CorDeFundo(MemoNotas, Paleta.Superficie, QPalette::Base);
    PintarTexto(MemoNotas, Paleta.Texto);
}

// Sets every text and visibility that depends on the manifest, so nothing from an earlier manifest
// would remain if it were called again.
void TFormAtualizacao::Mostrar(const TManifestoAtualizacao& manifesto) {
    DefinirTexto(LblVersao, TextoVersaoOferecida(manifesto));
    MemoNotas->setPlainText(ParaQt(TextoNotas(manifesto)));
    // The core gives no size for an announced-only version.
    DefinirTexto(LblTamanho, TextoTamanho(manifesto, SeparadorDecimal()));
    // Only the caption changes: the button still answers Atualizar, and whoever receives the
    // answer must tell the two cases apart by the manifest.
    BtnAtualizar->setText(ParaQt(manifesto.SomenteAviso ? "Abrir a pagina da versao" : "Atualizar agora"));
    const std::string aviso = TextoObrigatoria(manifesto);
    LblObrigatoria->setText(ParaQt(aviso));
    // An empty notice hides the label, and its place in the layout stays reserved.
    LblObrigatoria->setVisible(!aviso.empty());
    BtnPular->setVisible(PodePular(manifesto));
}

// Escape and the window's close button arrive here. QDialog's own version would end with Rejected,
// which is not one of the answers by design; this one makes closing the same as "Depois".
void TFormAtualizacao::reject() {
    done(static_cast<int>(TRespostaOferta::Depois));
}

std::optional<TRespostaOferta> RespostaDoDialogo(int resultado) {
    switch (resultado) {
        case static_cast<int>(TRespostaOferta::Atualizar):
            return TRespostaOferta::Atualizar;
        case static_cast<int>(TRespostaOferta::Depois):
            return TRespostaOferta::Depois;
        case static_cast<int>(TRespostaOferta::Pular):
            return TRespostaOferta::Pular;
        default:
            // A number that matches no answer, which a replaced Executar could return, gives no
            // answer instead of being cast to an invalid enum value.
            return std::nullopt;
    }
}

TInterfaceAtualizacaoQt::TInterfaceAtualizacaoQt(QWidget* dono) : dono_(dono) {
    // Both actions are stored as replaceable functions. The defaults run the dialog modally and
    // ask Qt's event loop to end with code 0; that request returns at once, so code after it still
    // runs.
    Executar = [](TFormAtualizacao& dialogo) { return dialogo.exec(); };
    AoEncerrar = [] { QCoreApplication::exit(0); };
}

std::optional<TRespostaOferta> TInterfaceAtualizacaoQt::Oferecer(const TManifestoAtualizacao& manifesto) {
    const std::unique_ptr<TFormAtualizacao> dialogo = TFormAtualizacao::Criar(dono_, manifesto);
    // The dialog stays alive until its number has been converted, and is destroyed on return.
    return RespostaDoDialogo(Executar(*dialogo));
}

void TInterfaceAtualizacaoQt::Informar(const std::string& texto) {
    Dialogos().Informar(texto);
}

void TInterfaceAtualizacaoQt::Avisar(const std::string& texto) {
    Dialogos().Avisar(texto);
}

void TInterfaceAtualizacaoQt::AbrirEndereco(const std::string& url) {
    AbrirOuAvisar(url);
}

void TInterfaceAtualizacaoQt::IndicarEspera(bool ocupado) {
    // Qt keeps override cursors on a stack. Ignoring a repeated state means that true, true, false
    // sets one hourglass and removes one, leaving nothing behind.
    if (ocupado == ocupado_) return;
    ocupado_ = ocupado;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TInterfaceAtualizacaoQt::Encerrar() {
    // An empty AoEncerrar is allowed and makes this call do nothing.
    if (AoEncerrar) AoEncerrar();
}

TAmbienteAtualizacao AmbienteDoPrograma(const TRaizPrograma& raiz, TAmbienteAtualizacao ambiente) {
    // Only empty entries are filled from the program's root, so whatever the caller has already
    // set takes precedence.
    if (!ambiente.Armazem) ambiente.Armazem = raiz.Armazem;
    // The function keeps its own copy of raiz.Banco, so it does not refer back to raiz. Without a
    // database the entry stays empty, which spares a later call from dereferencing null.
    if (!ambiente.Banco && raiz.Banco)
        ambiente.Banco = [banco = raiz.Banco]() -> TBancoQuenvar& { return *banco; };
    if (!ambiente.NovoHttp) ambiente.NovoHttp = raiz.NovoHttp;
    return ambiente;
}

std::string VerificarAtualizacoes(QWidget* dono, const std::shared_ptr<ICripto>& cripto, bool manual,
                                  const TAmbienteAtualizacao& ambiente) {
    // janela ends with this call, so the check must be finished with it by the time it returns.
    TInterfaceAtualizacaoQt janela(dono);
    return VerificarAtualizacoes(janela, cripto, manual, ambiente);
}

}  // namespace quenvar
