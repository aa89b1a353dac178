/*
 * Runs the vault window: a list of five exercises of one taxpayer, and commands that set up the
 * password keychain, back up a year, upload it, restore a backup file or change the password. Each
 * command's slot passes a private method to Protegido; that method asks its questions through
 * Dialogos() and leaves the file and cipher work to servico_ or Chaveiro(). The constructor only
 * builds the widgets, and Inicializar must follow, because it sets the taxpayer and creates the
 * Leitor that the grid and the backup commands read from. AtualizarEstado derives the state text
 * and the enabled buttons from the stored keychain. Passwords, codes and keys sit in locals,
 * mostly paired with a guard that wipes them at scope end.
 */
#include "ui/cofre.hpp"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "atualizacao/fluxo.hpp"
#include "cofre/arquivo.hpp"
#include "cofre/backup_declaracao.hpp"
#include "gestao/contribuinte.hpp"
#include "infra/escrita_atomica.hpp"
#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell.hpp"
#include "ui/tela.hpp"

namespace quenvar {

namespace {

// The em dash spelled out as its three UTF-8 bytes, so the text does not depend on the encoding of
// the source file.
const char* const Travessao = "\xE2\x80\x94";

// Wipes a password or recovery code when the scope ends, also when an
// exception passes.
class TApagarTexto {
  public:
    // Keeps a reference, so it wipes whatever the string holds when the scope ends, not what it
    // held here. Declare the guard after its string: locals are destroyed in reverse order, and
    // the wipe must run first.
    explicit TApagarTexto(std::string& texto) : texto_(texto) {}
    ~TApagarTexto() { ApagarBytes(texto_); }
    TApagarTexto(const TApagarTexto&) = delete;
    TApagarTexto& operator=(const TApagarTexto&) = delete;

  private:
    std::string& texto_;
};

// The result is cut at 255 characters and modelo must hold exactly one %d. Texts of unknown
// length, such as names and paths, are therefore joined on by the callers instead of passing
// through here.
std::string Formatar(const char* modelo, int a) {
    char texto[256];
    std::snprintf(texto, sizeof texto, modelo, a);
    return texto;
}

std::string Formatar(const char* modelo, int a, int b) {
    char texto[256];
    std::snprintf(texto, sizeof texto, modelo, a, b);
    return texto;
}

// A stored moment ("2026-12-13T15:51:27") as the user reads one,
// "13/12/2026 15:51"; any other text (a backup's header comes from its file)
// as it stands.
std::string MomentoLegivel(const std::string& iso) {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0;
    char separador = 0;
    // All six fields must convert, so a date without a time comes back unchanged. %c takes any
    // character, hence the separate test for 'T' or a space. Seconds are left unread, and the
    // field widths keep the numbers short enough for the buffer below.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2d%c%2d:%2d", &ano, &mes, &dia, &separador, &hora, &minuto) != 6 ||
        (separador != 'T' && separador != ' '))
        return iso;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d", dia, mes, ano, hora, minuto);
    return texto;
}

}  // namespace

// Writes senha only when it returns true. An answer of blanks alone counts as a cancel, without a
// message, but an accepted password is handed over untrimmed, so its leading and trailing spaces
// are part of it.
bool PedirSenha(const std::string& titulo, std::string& senha) {
    std::string resposta;
    if (!Dialogos().PedirTexto(titulo, "Senha do cofre:", resposta, true)) return false;
    if (Aparar(resposta).empty()) {
        ApagarBytes(resposta);
        return false;
    }
    senha = std::move(resposta);
    return true;
}

// The parameter raiz is moved from at once, so every later initialiser and the body read raiz_
// instead. This relies on raiz_ being declared ahead of the members built from it, since members
// are initialised in declaration order.
TFormCofre::TFormCofre(TRaizPrograma raiz, QWidget* dono)
    : QDialog(dono),
      raiz_(std::move(raiz)),
      FS(raiz_.FS),
      Paleta(ObterPaleta()),
      servico_(raiz_.FS, raiz_.Armazem, raiz_.Cripto, raiz_.NovoHttp, VersaoPrograma) {
    Config = std::make_unique<TConfigApp>(raiz_.Armazem);
    ConstruirLayout();
    AplicarAparencia();
    InstalarTeclaAjuda(this, "cofre");
    AjustarATela(*this, {860, 520});
}

TFormCofre::~TFormCofre() = default;

// Joins construction and Inicializar, so the caller gets a filled window that is not yet shown.
// The caller owns it and must release it before dono is destroyed, because a Qt parent deletes its
// children.
std::unique_ptr<TFormCofre> TFormCofre::Criar(QWidget* dono, const TRaizPrograma& raiz, const TCpf& cpf,
                                              const std::string& nome, int exercicio) {
    auto form = std::make_unique<TFormCofre>(raiz, dono);
    form->Inicializar(cpf, nome, exercicio);
    return form;
}

// Blocks in exec() until the window closes, then destroys it on return.
int TFormCofre::Mostrar(QWidget* dono, const TRaizPrograma& raiz, const TCpf& cpf, const std::string& nome,
                        int exercicio) {
    const auto form = Criar(dono, raiz, cpf, nome, exercicio);
    return form->exec();
}

// Stacks a fixed heading of 116 px, the grid, which takes all the spare height, and a fixed footer
// of 46 px. Colours come later, in AplicarAparencia, which needs these widgets to exist.
void TFormCofre::ConstruirLayout() {
    setWindowTitle(ParaQt("Cofre de backup"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(860, 520);
    setFont(FontePx(13));

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    auto* topo = new QWidget(this);
    topo->setFixedHeight(116);
    LblTitulo = new QLabel(ParaQt("Cofre de backup"), topo);
    LblTitulo->setFont(FontePx(21, true));
    LblTitulo->move(24, 16);
    LblTitulo->adjustSize();
    LblEstado = new QLabel(topo);
    LblEstado->setFont(FontePx(13));
    // 812 px is the designed width of 860 less a margin of 24 on each side.
    LblEstado->setGeometry(24, 48, 812, 20);
    LblAviso =
        new QLabel(ParaQt(std::string("O backup leva o XML, a copia .BKP, o .conf e o recibo ") + Travessao +
                          " o conjunto que o programa da Receita precisa para reconhecer a declaracao.\n"
                          "Tudo cifrado com AES-256. Sem a senha nem o codigo de recuperacao, ninguem "
                          "abre o arquivo: nem o Quenvar, nem quem o fez."),
                   topo);
    LblAviso->setFont(FontePx(11));
    LblAviso->move(24, 72);
    LblAviso->adjustSize();
    principal->addWidget(topo);

    auto* area = new QWidget(this);
    auto* margens = new QVBoxLayout(area);
    margens->setContentsMargins(24, 0, 24, 24);
    Grade = new QTreeWidget(area);
    Grade->setRootIsDecorated(false);
    Grade->setItemsExpandable(false);
    Grade->setFrameShape(QFrame::NoFrame);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setAllColumnsShowFocus(true);
    Grade->setHeaderLabels({ParaQt("Ano-base"), ParaQt("Exerc."), ParaQt("Situacao"), ParaQt("Recibo"),
                            ParaQt("Arquivos que entram no backup")});
    // The columns fill the designed 812 px of the grid exactly, so it needs no
    // horizontal scroll bar; the file list, last, grows with the window.
    const int larguras[] = {90, 70, 220, 130, 302};
    // The widths add up as 90 + 70 + 220 + 130 + 302 = 812. Changing one means taking the
    // difference from another.
    for (int c = 0; c < 5; ++c) Grade->setColumnWidth(c, larguras[c]);
    margens->addWidget(Grade);
    principal->addWidget(area, 1);

    Rodape = new QWidget(this);
    Rodape->setFixedHeight(46);
    auto* botoes = new QHBoxLayout(Rodape);
    botoes->setContentsMargins(6, 6, 6, 6);
    botoes->setSpacing(12);
    // The stretch goes in before the buttons and takes the spare width, which holds them against
    // the right edge.
    botoes->addStretch(1);
    // Buttons must be direct children of Rodape, because AjustarRodape finds them that way when it
    // adds up the width they need.
    auto novoBotao = [this, botoes](const char* texto, int largura) {
        auto* b = new QPushButton(ParaQt(texto), Rodape);
        // Never narrower than its text in the font the window ends up with.
        b->setFixedSize(LarguraParaTexto(*b, largura), 34);
        // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter
        // could press one of them and start a command.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    // Right-aligned in the designed order, so the first one ends up rightmost.
    BtnConfigurar = novoBotao("Configurar o cofre...", 160);
    BtnBackup = novoBotao("Fazer backup do ano...", 170);
    BtnNuvem = novoBotao("Enviar para a nuvem...", 176);
    BtnRestaurar = novoBotao("Restaurar de arquivo...", 150);
    BtnTrocarSenha = novoBotao("Trocar a senha", 130);
    BtnFechar = novoBotao("Fechar", 90);
    principal->addWidget(Rodape);

    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnTrocarSenha, &QPushButton::clicked, this, &TFormCofre::AoTrocarSenha);
    connect(BtnRestaurar, &QPushButton::clicked, this, &TFormCofre::AoRestaurar);
    connect(BtnNuvem, &QPushButton::clicked, this, &TFormCofre::AoEnviarParaNuvem);
    connect(BtnBackup, &QPushButton::clicked, this, &TFormCofre::AoFazerBackup);
    connect(BtnConfigurar, &QPushButton::clicked, this, &TFormCofre::AoConfigurar);
}

void TFormCofre::AplicarAparencia() {
    PintarFundo(this, Paleta.Fundo);
    PintarTexto(LblTitulo, Paleta.Texto);
    PintarTexto(LblEstado, Paleta.Texto);
    PintarTexto(LblAviso, Paleta.TextoSecundario);
    QPalette p = Grade->palette();
    p.setColor(QPalette::Base, Paleta.Superficie);
    p.setColor(QPalette::Text, Paleta.Texto);
    p.setColor(QPalette::Highlight, Paleta.Selecao);
    // Selected rows keep the normal text colour; only their background changes.
    p.setColor(QPalette::HighlightedText, Paleta.Texto);
    Grade->setPalette(p);
    AplicarFonte(this);
}

// Relogio, when set, replaces the system clock. The value stamps both a new keychain and each
// backup.
double TFormCofre::Agora() const {
    return Relogio ? Relogio() : AgoraLocal();
}

// The order matters: the taxpayer, the exercise and Leitor must be in place before PreencherGrade
// uses them. A keychain that nothing can open makes AtualizarEstado throw, and the exception
// leaves through here to the caller of Criar.
void TFormCofre::Inicializar(const TCpf& cpf, const std::string& nome, int exercicio) {
    cpf_ = cpf;
    nome_ = nome;
    exercicio_ = exercicio;
    Leitor = std::make_unique<TLeitorRfb>(FS, raiz_.PastaPgd());
    setWindowTitle(ParaQt("Cofre de backup " + std::string(Travessao) + " " + nome_));
    AjustarRodape();
    PreencherGrade();
    AtualizarEstado();
}

// Hides or shows the cloud button first, then adds up the visible ones, each with 12 px of
// spacing, on top of 48 px. At the designed widths, five buttons need 48 + 700 + 60 = 808 px and
// fit in 860; with the cloud button it is 48 + 876 + 72 = 996 px, so the window has to widen.
void TFormCofre::AjustarRodape() {
    BtnNuvem->setHidden(!Config->BackupNaNuvem());
    int necessario = 48;
    // isHidden() is used because it reports the explicit setting. isVisible() would be false for
    // every button while the window itself is not yet shown.
    for (QPushButton* b : Rodape->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (!b->isHidden()) necessario += 2 * 6 + b->width();
    AlargarNaTela(*this, necessario);
}

// Row i holds exercise exercicio_ - i, so 2026 lists 2026 down to 2022. ExercicioSelecionado turns
// a row back into a year by the same rule, so the rows must not be sorted, skipped or reordered.
void TFormCofre::PreencherGrade() {
    Grade->clear();
    // A named object, so that it lives until the method returns and spans all five reads; an
    // unnamed temporary would end on this line.
    TLeitorRfb::TCarga carga(*Leitor);
    for (int i = 0; i <= 4; ++i) {
        const int e = exercicio_ - i;
        const TLeituraDeclaracao leitura = Leitor->LerDeclaracao(e, cpf_);
        // Passing the tree as parent appends the row and gives the tree its ownership; clear()
        // above deletes the rows of an earlier fill.
        auto* item = new QTreeWidgetItem(Grade);
        item->setText(0, QString::number(AnoBaseDoExercicio(e)));
        item->setText(1, QString::number(e));
        item->setText(2, ParaQt(TextoSituacaoLeitura(leitura.Situacao, leitura.ReciboConfere)));
        const std::string numero = ReciboDoIndice(leitura.NumRecibo);
        item->setText(3, ParaQt(numero.empty() ? std::string(Travessao) : numero));
        const auto arquivos = servico_.ArquivosDoAno(cpf_, e, Leitor->RaizExtra()).Arquivos;
        item->setText(
            4, ParaQt(arquivos.empty() ? std::string("nenhum")
                                       : Formatar("%d arquivo(s)", static_cast<int>(arquivos.size()))));
    }
    // The newest exercise starts out selected, so a command works without a click on the list
    // first.
    if (Grade->topLevelItemCount() > 0) {
        Grade->setCurrentItem(Grade->topLevelItem(0));
        Grade->topLevelItem(0)->setSelected(true);
    }
}

// Sorts the keychain into three states and sets the buttons to match. Configured: everything is
// enabled, and the first button makes a new recovery code. Damaged but still open to the recovery
// code: only restoring stays enabled. Not configured: only the set-up does. Closing is possible in
// each of them.
void TFormCofre::AtualizarEstado() {
    bool configurado = false;
    bool danificado = false;
    try {
        configurado = Chaveiro().Configurado();
    } catch (const ECripto&) {
        // A keychain whose password envelope is damaged still opens with the
        // recovery code: the window stays usable for restoring with it. One
        // that nothing opens any more keeps the window closed.
        if (!Chaveiro().RecuperacaoIntacta()) throw;
        danificado = true;
    }
    const bool nuvem = Config->BackupNaNuvem();
    if (danificado) {
        LblEstado->setText(ParaQt("Chaveiro danificado " + std::string(Travessao) +
                                  " restaure uma copia dele. Os backups ainda abrem com o codigo de "
                                  "recuperacao."));
        BtnConfigurar->setText(ParaQt("Configurar o cofre..."));
    } else if (configurado) {
        // Only the date part is kept: "13/12/2026 15:51" becomes "13/12/2026". Text that
        // MomentoLegivel does not recognise is cut to ten characters as well, and shorter text
        // passes whole.
        std::string estado =
            "Cofre configurado em " + MomentoLegivel(Chaveiro().CriadoEm()).substr(0, 10) +
            ". Pronto para receber backups.";
        if (nuvem) estado += "  Envio para a nuvem ligado em Configuracoes.";
        LblEstado->setText(ParaQt(estado));
        BtnConfigurar->setText(ParaQt("Gerar novo codigo..."));
    } else {
        LblEstado->setText(
            ParaQt("O cofre ainda nao foi configurado nesta maquina. Comece por \"Configurar o cofre\"."));
        BtnConfigurar->setText(ParaQt("Configurar o cofre..."));
    }
    BtnBackup->setEnabled(configurado);
    BtnRestaurar->setEnabled(configurado || danificado);
    BtnTrocarSenha->setEnabled(configurado);
    // Never a new keychain over a damaged one: every backup would be lost.
    BtnConfigurar->setEnabled(!danificado);
    // The cloud setting alone decides whether the button is seen, and the keychain whether it can
    // be pressed.
    BtnNuvem->setHidden(!nuvem);
    BtnNuvem->setEnabled(configurado);
}

// Leaves exercicio untouched when it returns false, after telling the user to select a year.
bool TFormCofre::ExercicioSelecionado(int& exercicio) {
    const auto selecionados = Grade->selectedItems();
    if (selecionados.isEmpty()) {
        Dialogos().Informar("Selecione o ano na lista.");
        return false;
    }
    // Undoes the row rule of PreencherGrade: with exercicio_ at 2026, row 2 gives 2024.
    exercicio = exercicio_ - Grade->indexOfTopLevelItem(selecionados.first());
    return true;
}

// Asks for the password and fills chave only when it returns true. A cancelled or blank prompt
// gives false without a box, while a refused password or another cipher error is told here, so
// callers just return. The authentication handler must stay ahead of the ECripto one, since
// handlers are tried in order. The caller wipes the key.
bool TFormCofre::AbrirChave(TBytes& chave) {
    std::string senha;
    TApagarTexto apagarSenha(senha);
    if (!PedirSenha("Cofre", senha)) return false;
    try {
        // The true says that the text is the password; Restaurar passes false for a recovery code.
        chave = servico_.AbrirChave(senha, true);
        return true;
    } catch (const ECriptoAutenticacao&) {
        Dialogos().Avisar(
            "A senha nao abre o cofre.\r\n\r\nSe voce perdeu a senha, use \"Restaurar de arquivo\" e informe "
            "o "
            "codigo de recuperacao quando ele for pedido.");
    } catch (const ECripto& e) {
        Dialogos().Avisar(e.what());
    }
    return false;
}

// ---- Keychain commands ----

void TFormCofre::AoConfigurar() {
    // Exceptions that Configurar does not catch itself leave it into Protegido; the other slots
    // work the same way.
    Protegido([this] { Configurar(); });
}

// Takes one of two paths by the keychain's state: without one, it asks for a password twice and
// creates it; with one, it confirms, asks for the password and replaces only the recovery code.
// Both paths leave the new code in codigo, which is then shown once and wiped.
void TFormCofre::Configurar() {
    std::string senha;
    TApagarTexto apagarSenha(senha);
    std::string codigo;
    TApagarTexto apagarCodigo(codigo);
    if (!Chaveiro().Configurado()) {
        if (!PedirSenha("Criar a senha do cofre", senha)) return;
        std::string repetida;
        TApagarTexto apagarRepetida(repetida);
        if (!Dialogos().PedirTexto("Criar a senha do cofre", "Repita a senha:", repetida, true)) return;
        // An exact comparison, so "abc" and "abc " differ. The first entry cannot be blank, which
        // means a blank repetition fails here too.
        if (senha != repetida) {
            Dialogos().Avisar(std::string("As duas senhas nao sao iguais. Nada foi criado ") + Travessao +
                              " tente de novo.");
            return;
        }
        try {
            codigo = Chaveiro().Configurar(senha, Agora());
        } catch (const ECripto& e) {
            Dialogos().Avisar(e.what());
            // Another running copy may have set the vault up meanwhile: the
            // buttons follow the keychain that is stored now.
            AtualizarEstado();
            return;
        }
    } else {
        if (!Dialogos().Perguntar(
                "Gerar um codigo de recuperacao novo invalida o anterior.\r\n\r\nFaca isso se o "
                "papel com o codigo se perdeu ou foi visto por alguem. Continuar?"))
            return;
        if (!PedirSenha("Confirmar a senha do cofre", senha)) return;
        try {
            codigo = Chaveiro().NovoCodigoRecuperacao(senha);
        } catch (const ECriptoAutenticacao&) {
            Dialogos().Avisar("A senha nao abre o cofre.");
            return;
        }
    }
    std::string aviso =
        "ANOTE ESTE CODIGO E GUARDE FORA DO COMPUTADOR:\r\n\r\n        " + codigo +
        "\r\n\r\nEle e a UNICA forma de abrir os backups se voce perder a senha.\r\n\r\n"
        "Este codigo nao fica gravado em lugar nenhum e nao sera mostrado de novo. "
        "Perder a senha E o codigo significa perder os backups " +
        Travessao +
        " nem o Quenvar consegue abri-los, e e exatamente isso que impede que outra pessoa os "
        "abra.";
    // The message carries its own copy of the code, which the guard on codigo does not reach.
    TApagarTexto apagarAviso(aviso);
    Dialogos().Avisar(aviso, "Codigo de recuperacao");
    // After a first set-up this enables the backup commands and turns the button into the one that
    // makes a new code.
    AtualizarEstado();
}

void TFormCofre::AoTrocarSenha() {
    Protegido([this] { TrocarSenha(); });
}

// Nothing changes until all three entries are in and the two new ones match. Only the keychain is
// then called; no backup file is opened or rewritten.
void TFormCofre::TrocarSenha() {
    std::string atual;
    TApagarTexto apagarAtual(atual);
    if (!PedirSenha("Senha atual do cofre", atual)) return;
    std::string nova;
    TApagarTexto apagarNova(nova);
    if (!Dialogos().PedirTexto("Nova senha do cofre", "Nova senha:", nova, true)) return;
    std::string repetida;
    TApagarTexto apagarRepetida(repetida);
    if (!Dialogos().PedirTexto("Nova senha do cofre", "Repita a nova senha:", repetida, true)) return;
    if (nova != repetida) {
        Dialogos().Avisar("As duas senhas nao sao iguais. Nada foi alterado.");
        return;
    }
    try {
        Chaveiro().TrocarSenha(atual, nova);
    } catch (const ECriptoAutenticacao&) {
        Dialogos().Avisar("A senha atual esta errada. Nada foi alterado.");
        return;
    } catch (const ECripto& e) {
        Dialogos().Avisar(e.what());
        return;
    }
    Dialogos().Informar(
        "Senha trocada.\r\n\r\nOs backups ja feitos continuam validos e NAO precisaram ser refeitos " +
        std::string(Travessao) +
        " eles abrem com a senha nova. O codigo de recuperacao tambem continua o mesmo.");
}

// ---- Backup, upload and restore ----

bool TFormCofre::MontarBackup(int exercicio, const std::string& recibo,
                              const std::vector<std::filesystem::path>& arquivos, TBytes& dados) {
    // Cleared first, so a false return never leaves an earlier backup in dados.
    dados.clear();
    TBytes chave;
    // Set before the key is opened, so the key is wiped on every way out, including an exception
    // from Montar.
    TApagarAoSair apagarChave(chave);
    if (!AbrirChave(chave)) return false;
    // Created after the password prompt, so the hourglass covers only the building of the backup.
    TCursorOcupado cursor;
    dados = servico_.Montar(chave, cpf_, exercicio, TArquivosBackup{recibo, arquivos}, Agora());
    return true;
}

void TFormCofre::AoFazerBackup() {
    Protegido([this] { FazerBackup(); });
}

// Gives the selected year with its receipt and files, or false after telling the user why. The
// word in acao ends the sentence shown, as in "... do exercicio 2026 neste computador para
// copiar." Once a year is selected, exercicio and recibo are overwritten even if no file is found.
bool TFormCofre::ArquivosDoSelecionado(const char* acao, int& exercicio, std::string& recibo,
                                       std::vector<std::filesystem::path>& arquivos) {
    if (!ExercicioSelecionado(exercicio)) return false;
    TArquivosBackup doAno = servico_.ArquivosDoAno(cpf_, exercicio, Leitor->RaizExtra());
    recibo = std::move(doAno.Recibo);
    arquivos = std::move(doAno.Arquivos);
    if (!arquivos.empty()) return true;
    Dialogos().Informar(
        Formatar("Nao ha arquivos da declaracao do exercicio %d neste computador para ", exercicio) + acao +
        ".");
    return false;
}

// The file check, the folder and the password come in that order, and writing comes last, so
// backing out of any step leaves nothing on disk.
void TFormCofre::FazerBackup() {
    int e = 0;
    std::string recibo;
    std::vector<std::filesystem::path> arquivos;
    if (!ArquivosDoSelecionado("copiar", e, recibo, arquivos)) return;
    std::string pasta;
    if (!Dialogos().EscolherPasta("Onde guardar o backup?", pasta)) return;
    TBytes dados;
    if (!MontarBackup(e, recibo, arquivos, dados)) return;
    // The user picks only the folder; the service decides the file name and returns the full path
    // for the message.
    const std::filesystem::path destino = servico_.Gravar(pasta, cpf_, e, dados);
    if (Dialogos().Perguntar(Formatar("Backup do exercicio %d gravado com %d arquivo(s):", e,
                                      static_cast<int>(arquivos.size())) +
                             "\r\n" + destino.string() + "\r\n\r\nAbrir a pasta?"))
        AbrirOuAvisar(pasta);
}

void TFormCofre::AoEnviarParaNuvem() {
    Protegido([this] { EnviarParaNuvem(); });
}

void TFormCofre::EnviarParaNuvem() {
    TErroDominio erro;
    // Checked before any question, so nobody types a password for an upload that cannot start.
    if (!servico_.PodeEnviar(erro)) {
        Dialogos().Informar(erro.Mensagem);
        return;
    }
    int e = 0;
    std::string recibo;
    std::vector<std::filesystem::path> arquivos;
    if (!ArquivosDoSelecionado("enviar", e, recibo, arquivos)) return;
    // Joined with + because nome_ may be longer than the fixed buffer of Formatar.
    const std::string pergunta =
        "Enviar o backup do exercicio " + std::to_string(e) + " de " + nome_ + " para a nuvem?";
    if (!Dialogos().Perguntar(
            pergunta + std::string("\r\n\r\n") +
            Formatar(
                "Sobem %d arquivo(s), cifrados nesta maquina. A senha e o codigo de recuperacao NAO sobem ",
                static_cast<int>(arquivos.size())) +
            Travessao + " sem eles ninguem abre o arquivo, nem quem o guarda."))
        return;
    TBytes dados;
    if (!MontarBackup(e, recibo, arquivos, dados)) return;
    TBackupEnviado r;
    bool enviado = false;
    {
        // The inner block ends the hourglass before either result box opens.
        TCursorOcupado cursor;
        enviado = servico_.Enviar(cpf_, e, dados, r, erro);
    }
    if (enviado)
        Dialogos().Informar(r.Resumo());
    else
        Dialogos().Avisar("Nao foi possivel enviar o backup para a nuvem.\r\n\r\n" + erro.Mensagem +
                          "\r\n\r\nO backup em pasta continua disponivel em \"Fazer backup do ano\".");
}

void TFormCofre::AoRestaurar() {
    Protegido([this] { Restaurar(); });
}

// Goes from the file's header to the user's consent, then to the key, the target folder and the
// writing. Every return before the service's Restaurar call leaves the disk untouched by this
// method.
void TFormCofre::Restaurar() {
    std::string caminho;
    if (!Dialogos().EscolherArquivoAbrir("Escolha o backup a restaurar",
                                         "Backup do Quenvar (*.qnvb);;Todos (*.*)", caminho))
        return;
    TBytes bytes;
    TCabecalhoQnvb cab;
    try {
        // Needs no key: it returns the file's bytes and fills cab, which lets the user see what
        // the backup holds before typing anything.
        bytes = servico_.LerBackup(caminho, cab);
    } catch (const ECripto& e) {
        Dialogos().Avisar(e.what());
        return;
    }
    // Concatenated, not formatted into a buffer: the header's texts come from
    // the file and may be of any length. Labels with a colon, not dot
    // leaders: the box's proportional font would not line the dots up.
    const std::string linhas =
        "  CPF: " + TCpf::DeTexto(cab.Cpf).Formatado() + "\r\n" +
        Formatar("  Exercicio: %d (ano-base %d)", cab.Exercicio, AnoBaseDoExercicio(cab.Exercicio)) +
        "\r\n  Recibo: " + cab.Recibo + "\r\n  Gerado em: " + MomentoLegivel(cab.CriadoEm);
    if (!Dialogos().Perguntar("Este backup contem:\r\n\r\n" + linhas + "\r\n\r\nContinuar?")) return;
    // This one answer later picks the prompt, the way AbrirChave reads the typed text, and the
    // wording of a refusal.
    const bool comSenha = Dialogos().Perguntar(
        "Voce vai abrir com a SENHA do cofre?\r\n\r\nEscolha Nao para usar o codigo de recuperacao.");
    std::string resposta;
    TApagarTexto apagarResposta(resposta);
    const bool informado =
        comSenha ? Dialogos().PedirTexto("Cofre", "Senha do cofre:", resposta, true)
                 : Dialogos().PedirTexto("Codigo de recuperacao",
                                         "Digite o codigo (os hifens sao opcionais):", resposta, false);
    if (!informado) return;
    TBytes chave;
    TApagarAoSair apagarChave(chave);
    try {
        chave = servico_.AbrirChave(resposta, comSenha);
    } catch (const ECriptoAutenticacao&) {
        // Told as what the user typed: the check's own text speaks of a
        // password even when a recovery code was typed.
        Dialogos().Avisar(
            "Nao foi possivel abrir o cofre com o que voce informou.\r\n\r\n" +
            std::string(comSenha ? "A senha informada nao e a senha do cofre. Confira a senha ou, se a "
                                   "perdeu, restaure de novo e escolha Nao para usar o codigo de recuperacao."
                                 : "O codigo de recuperacao informado nao e o deste cofre. Confira o codigo "
                                   "anotado da ultima vez que ele foi gerado (os hifens sao opcionais)."));
        return;
    } catch (const ECripto& e) {
        Dialogos().Avisar("Nao foi possivel abrir o cofre com o que voce informou.\r\n\r\n" +
                          std::string(e.what()));
        return;
    }
    std::string pasta;
    if (!Dialogos().EscolherPasta("Onde colocar os arquivos restaurados?", pasta)) return;
    // Declared outside the try because the EArquivo handler also reads guardados, which the
    // service fills through a pointer even when it then fails.
    std::vector<std::filesystem::path> gravados, guardados;
    try {
        TCursorOcupado cursor;
        // Asked once, before anything is written: a newer file of the same
        // name would otherwise be lost.
        const auto permitir = [&](int existentes) {
            // The question opens while the hourglass object is still alive; livre lasts just as
            // long as the box and ends before the service goes on.
            const TCursorLivre livre;
            return Dialogos().Perguntar(
                Formatar("%d arquivo(s) com o mesmo nome ja existe(m) em:", existentes) + "\r\n" + pasta +
                "\r\n\r\nSubstitui-los pelos arquivos do backup?");
        };
        gravados = servico_.Restaurar(chave, bytes, pasta, permitir, &guardados);
    } catch (const ECriptoAutenticacao&) {
        // The vault opened, so what was typed is right: the backup was made
        // under another key, or its bytes changed.
        Dialogos().Avisar(
            "O backup nao pode ser restaurado.\r\n\r\nO cofre desta maquina abriu, mas a chave dele nao abre "
            "este arquivo: o backup foi feito pelo cofre de outra maquina, ou o arquivo foi alterado ou "
            "truncado.");
        return;
    } catch (const ECripto& e) {
        Dialogos().Avisar("O backup nao pode ser restaurado.\r\n\r\n" + std::string(e.what()));
        return;
    } catch (const EArquivo& e) {
        // The undo of an earlier, interrupted restore may have moved an old
        // version aside before this one failed: then that is what is told.
        Dialogos().Avisar(
            "O backup nao pode ser restaurado.\r\n\r\n" + std::string(e.what()) + "\r\n\r\n" +
            (guardados.empty() ? "Nenhum arquivo da pasta foi alterado." : AvisoVersoesGuardadas(guardados)));
        return;
    }
    // Wiped now rather than at the end of the method, because the boxes below may stay open for a
    // long time. The guard still covers the earlier returns and exceptions.
    ApagarBytes(chave);
    // Comes ahead of the empty check, so the user hears of versions set aside even when no file
    // was restored.
    if (!guardados.empty()) Dialogos().Informar(AvisoVersoesGuardadas(guardados));
    if (gravados.empty()) return;
    // Where the declaration program reads each file: the receipts in its
    // folder of transmitted declarations, the rest in the CPF's folder of
    // its data folder, both inside the exercise's installation.
    const bool temRecibo = std::any_of(gravados.begin(), gravados.end(), [](const std::filesystem::path& p) {
        return Maiusculas(p.extension().string()) == ".REC";
    });
    // Built as a path so that the separators shown are those of the platform.
    const std::string pastaCpf =
        (std::filesystem::path("aplicacao") / "dados" / TCpf::DeTexto(cab.Cpf).Digitos).string();
    const std::string onde = (temRecibo ? "copie os recibos (.REC) para a pasta transmitidas e os demais "
                                          "arquivos para a pasta "
                                        : "copie os arquivos para a pasta ") +
                             pastaCpf;
    // The installation folder is named from the exercise in the backup's header, not from the year
    // selected in the grid: 2026 gives "IRPF2026".
    if (Dialogos().Perguntar(
            Formatar("%d arquivo(s) restaurado(s) em:", static_cast<int>(gravados.size())) + "\r\n" + pasta +
            "\r\n\r\nOs arquivos NAO foram copiados para o programa da Receita. Para usa-los, feche o "
            "programa da Receita e, na pasta de instalacao dele (" +
            Formatar("IRPF%d", cab.Exercicio) + "), " + onde + ".\r\n\r\nAbrir a pasta agora?"))
        AbrirOuAvisar(pasta);
}

}  // namespace quenvar
