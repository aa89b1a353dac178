/*
 * Builds a modal form for one pending item, checks it and hands the values out through getters.
 * The constructor creates the controls before it writes the help line and applies colours, because
 * both steps use those controls. Confirming runs the title and deadline checks and accepts only
 * when both pass. The getters read the controls anew at each call and keep no copy, so the dialog
 * object must still exist when the caller collects the values.
 */
#include "ui/marcacao.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <string_view>

#include "domain/entrada.hpp"
#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

// The fixed coordinates in ConstruirLayout are laid out for this size; the fields, for example,
// end at x = 524 of 560.
const QSize kTamanhoMarcacao(560, 430);

const char* const kSemTitulo =
    "Escreva o que falta. E este texto que aparece na lista de pendencias, e uma marcacao sem titulo nao diz "
    "nada a quem for revisar depois.";
// Shared by Prazo and AoConfirmar. The escaped bytes are the em dash in UTF-8, and the space after
// them ends the last hex escape.
const char* const kPrazoInvalido =
    "O prazo precisa estar no formato dd/mm/aaaa \xE2\x80\x94 por exemplo 30/04/2026. Deixe em branco se nao "
    "houver prazo.";

// Without the characters of code 32 or less at both ends (the bytes of UTF-8
// sequences are above 127 and stay).
std::string Aparado(std::string_view texto) {
    // The cast to unsigned char matters where char is signed: a byte such as 0xC3 would be
    // negative there and be cut as if it were a blank. For "  ab " inicio stops at 2 and fim at 4,
    // giving "ab". For a text of blanks only, inicio reaches fim and the result is empty.
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= 32) ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= 32) --fim;
    return std::string(texto.substr(inicio, fim - inicio));
}

std::string Aparado(const QString& texto) {
    return Aparado(DeQt(texto));
}

void CorDeFundo(QWidget* w, const QColor& cor, QPalette::ColorRole papel) {
    QPalette p = w->palette();
    p.setColor(papel, cor);
    w->setPalette(p);
    // Lets Qt fill the widget's background from the palette colour set above.
    w->setAutoFillBackground(true);
}

QLabel* NovoRotulo(QWidget* pai, int x, int y, const char* texto) {
    auto* l = new QLabel(ParaQt(texto), pai);
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
    l->move(x, y);
    // The size comes from the text in the current font, so this follows setFont.
    l->adjustSize();
    return l;
}

}  // namespace

// The indices follow the order in which ConstruirLayout adds the combo's items; reordering those
// items means changing these cases too. An empty selection, index -1, falls to the default.
TSeveridade SeveridadeDoItem(int indice) {
    switch (indice) {
        case 0:
            return TSeveridade::svImpeditiva;
        case 2:
            return TSeveridade::svInformacao;
        default:
            return TSeveridade::svAtencao;
    }
}

TFormMarcacao::TFormMarcacao(const std::string& ajuda, QWidget* dono) : QDialog(dono), Paleta(ObterPaleta()) {
    ConstruirLayout();
    LblAjuda->setText(ParaQt(ajuda));
    LblAjuda->adjustSize();
    AplicarAparencia();
    InstalarTeclaAjuda(this, "pendencias");
    AjustarATela(*this, kTamanhoMarcacao);
}

TFormMarcacao::~TFormMarcacao() = default;

std::unique_ptr<TFormMarcacao> TFormMarcacao::Criar(QWidget* dono, const std::string& ajuda) {
    return std::make_unique<TFormMarcacao>(ajuda, dono);
}

void TFormMarcacao::ConstruirLayout() {
    setWindowTitle(ParaQt("Nova marcacao"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kTamanhoMarcacao);
    QFont fonte(NomeFonte());
    fonte.setPointSize(10);
    setFont(fonte);

    LblAjuda = new QLabel(this);
    QFont negrito = LblAjuda->font();
    negrito.setBold(true);
    LblAjuda->setFont(negrito);
    LblAjuda->move(24, 24);

    LblTitulo = NovoRotulo(this, 24, 54, "O que falta (obrigatorio)");
    EdTitulo = new QLineEdit(this);
    EdTitulo->setGeometry(24, 72, 500, 25);
    EdTitulo->setPlaceholderText(ParaQt("Aguardando o informe de rendimentos do banco"));

    LblDetalhe = NovoRotulo(this, 24, 106, "Detalhe");
    MemoDetalhe = new QPlainTextEdit(this);
    MemoDetalhe->setGeometry(24, 124, 500, 90);
    MemoDetalhe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    LblSeveridade = NovoRotulo(this, 24, 224, "Gravidade");
    CbSeveridade = new QComboBox(this);
    CbSeveridade->setGeometry(24, 242, 240, 25);
    CbSeveridade->addItems({ParaQt("Impeditiva \xE2\x80\x94 nao transmitir assim"),
                            ParaQt("Atencao \xE2\x80\x94 revisar antes"),
                            ParaQt("Informacao \xE2\x80\x94 so anotar")});
    // Starts on "Atencao", the same severity that SeveridadeDoItem gives when there is no
    // selection.
    CbSeveridade->setCurrentIndex(1);

    LblPrazo = NovoRotulo(this, 284, 224, "Prazo (dd/mm/aaaa)");
    EdPrazo = new QLineEdit(this);
    EdPrazo->setGeometry(284, 242, 110, 25);

    LblResponsavel = NovoRotulo(this, 410, 224, "Responsavel");
    EdResponsavel = new QLineEdit(this);
    EdResponsavel->setGeometry(410, 242, 114, 25);

    BtnOk = new QPushButton(ParaQt("Criar"), this);
    BtnOk->setGeometry(310, 350, 120, 30);
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(ParaQt("Cancelar"), this);
    BtnCancelar->setGeometry(440, 350, 100, 30);
    // Keeps "Criar" as the default button even while this one has the focus, so Enter does not
    // cancel by surprise.
    BtnCancelar->setAutoDefault(false);

    // A larger window gives the detail more room; what lies below it follows the bottom edge.
    Ancorar(EdTitulo, akEsquerda | akTopo | akDireita);
    Ancorar(MemoDetalhe, akTodas);
    for (QWidget* w : std::initializer_list<QWidget*>{LblSeveridade, CbSeveridade, LblPrazo, EdPrazo,
                                                      LblResponsavel, EdResponsavel})
        Ancorar(w, akEsquerda | akBase);
    for (QWidget* w : {BtnOk, BtnCancelar}) Ancorar(w, akDireita | akBase);

    // Esc is the dialog's own reject; Enter presses the default button.
    connect(BtnOk, &QPushButton::clicked, this, [this] { Protegido([this] { AoConfirmar(); }); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormMarcacao::AplicarAparencia() {
    AplicarFonte(this);
    CorDeFundo(this, Paleta.Fundo, QPalette::Window);
    PintarTexto(this, Paleta.Texto);
    PintarTexto(LblAjuda, Paleta.Texto);
    for (QLabel* l : {LblTitulo, LblDetalhe, LblSeveridade, LblPrazo, LblResponsavel})
        PintarTexto(l, Paleta.TextoSecundario);
    CorDeFundo(MemoDetalhe, Paleta.Superficie, QPalette::Base);
    PintarTexto(MemoDetalhe, Paleta.Texto);
}

std::string TFormMarcacao::Titulo() const {
    return Aparado(EdTitulo->text());
}

std::string TFormMarcacao::Detalhe() const {
    // The lines as the memo holds them, joined with the Windows line break
    // that the stored markings use.
    std::string texto;
    // One block is one line of the memo. The break goes before every block but the first, so lines
    // "a", "" and "b" give "a\r\n\r\nb". Blank lines at either end vanish in the final trim, since
    // CR and LF are both below 32.
    for (QTextBlock bloco = MemoDetalhe->document()->begin(); bloco.isValid(); bloco = bloco.next()) {
        if (bloco != MemoDetalhe->document()->begin()) texto += "\r\n";
        texto += DeQt(bloco.text());
    }
    return Aparado(texto);
}

std::string TFormMarcacao::Responsavel() const {
    return Aparado(EdResponsavel->text());
}

TSeveridade TFormMarcacao::Severidade() const {
    return SeveridadeDoItem(CbSeveridade->currentIndex());
}

// The reader's result and message are dropped here because AoConfirmar has already run the same
// text through the same reader before accepting. The value is cleared first, so a date the caller
// had in the variable does not survive.
void TFormMarcacao::Prazo(TDataHora& prazo) const {
    TErroDominio erro;
    prazo = TDataHora::Vazia();
    LerDataDigitada(Aparado(EdPrazo->text()), "Prazo", kPrazoInvalido, prazo, erro);
}

// Checks the title before the deadline and stops at the first problem, so one message appears at a
// time and the focus lands on the field to correct. A title of blanks only counts as missing,
// because Titulo trims it.
void TFormMarcacao::AoConfirmar() {
    if (Titulo().empty()) {
        Dialogos().Informar(kSemTitulo);
        EdTitulo->setFocus();
        return;
    }
    // The deadline is optional: a blank one accepts at once, without asking the reader.
    if (Aparado(EdPrazo->text()).empty()) {
        accept();
        return;
    }
    TDataHora prazo;
    TErroDominio erro;
    if (!LerDataDigitada(Aparado(EdPrazo->text()), "Prazo", kPrazoInvalido, prazo, erro)) {
        Dialogos().Informar(erro.Mensagem);
        EdPrazo->setFocus();
        return;
    }
    accept();
}

}  // namespace quenvar
