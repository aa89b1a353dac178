/*
 * Shows the office's registration kept by the platform, lets the user edit it and sends it back.
 * One table ties each field's label, edit, position and profile member together, and the layout,
 * the colours, the filling and the reading all loop over it. The constructor only builds the
 * controls; Carregar fetches the profile into Cadastro and shows it. AoSalvar sends a copy of
 * Cadastro with the typed texts and then adopts the platform's reply. Carregar therefore comes
 * before a save, as the copy starts from what it fetched.
 */
#include "ui/perfil.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <array>

#include "atualizacao/fluxo.hpp"
#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

const char* const kNaoConfigurada =
    "A plataforma ainda nao esta configurada: entre na plataforma, na aba Plataforma, para ver o cadastro.";

// One field of the layout: its label, its edit, where the edit sits and the
// member of the profile it shows.
struct TCampo {
    // Pointers to members rather than to objects, so one table serves every instance; each use
    // binds them with this->* or with a profile.
    QLabel* TQuadroCadastro::*Rotulo;
    QLineEdit* TQuadroCadastro::*Edit;
    const char* Legenda;
    QRect Lugar;
    std::string TCadastroEscritorio::*Membro;
};

// A new field needs its entry here and a larger count in both array types; a count above the
// number of entries would leave null member pointers that the loops then follow. The order is also
// the order of creation, which Qt takes as the default Tab order. The columns start at 16, 246 and
// 476: a width of 220 plus a gap of 10.
const std::array<TCampo, 17>& Campos() {
    using Q = TQuadroCadastro;
    using C = TCadastroEscritorio;
    static const std::array<TCampo, 17> campos = {{
        {&Q::LblFantasia, &Q::EdFantasia, "Nome fantasia", {16, 91, 220, 24}, &C::NomeFantasia},
        {&Q::LblRegistro,
         &Q::EdRegistro,
         "Registro profissional (CRC)",
         {246, 91, 220, 24},
         &C::RegistroProfissional},
        {&Q::LblIe, &Q::EdIe, "Inscricao estadual", {476, 91, 220, 24}, &C::InscricaoEstadual},
        {&Q::LblIm, &Q::EdIm, "Inscricao municipal", {16, 137, 220, 24}, &C::InscricaoMunicipal},
        {&Q::LblCep, &Q::EdCep, "CEP (8 digitos)", {16, 193, 120, 24}, &C::Cep},
        {&Q::LblLogradouro, &Q::EdLogradouro, "Logradouro", {246, 193, 450, 24}, &C::Logradouro},
        {&Q::LblNumero, &Q::EdNumero, "Numero", {16, 247, 120, 24}, &C::Numero},
        {&Q::LblComplemento, &Q::EdComplemento, "Complemento", {246, 247, 220, 24}, &C::Complemento},
        {&Q::LblBairro, &Q::EdBairro, "Bairro", {476, 247, 220, 24}, &C::Bairro},
        {&Q::LblCidade, &Q::EdCidade, "Cidade", {16, 301, 220, 24}, &C::Cidade},
        {&Q::LblUf, &Q::EdUf, "UF", {246, 301, 60, 24}, &C::Uf},
        {&Q::LblIbge, &Q::EdIbge, "Codigo IBGE", {326, 301, 140, 24}, &C::CodigoIbge},
        {&Q::LblTelefone, &Q::EdTelefone, "Telefone", {246, 137, 220, 24}, &C::Telefone},
        {&Q::LblCelular, &Q::EdCelular, "Celular", {476, 137, 220, 24}, &C::Celular},
        {&Q::LblSite, &Q::EdSite, "Site", {476, 301, 220, 24}, &C::Site},
        {&Q::LblRespNome, &Q::EdRespNome, "Responsavel", {16, 356, 330, 24}, &C::ResponsavelNome},
        {&Q::LblRespEmail,
         &Q::EdRespEmail,
         "E-mail do responsavel",
         {356, 356, 340, 24},
         &C::ResponsavelEmail},
    }};
    return campos;
}

// The state field: letters become upper case as they are typed.
class TValidadorMaiusculas : public QValidator {
  public:
    using QValidator::QValidator;
    // The line edit takes back the changed text, so "sp" becomes "SP". Every text is acceptable:
    // this converts letters but refuses nothing, and the length limit is set on the edit itself.
    State validate(QString& texto, int&) const override {
        texto = texto.toUpper();
        return Acceptable;
    }
};

}  // namespace

TQuadroCadastro::TQuadroCadastro(QWidget* dono, std::shared_ptr<IHttpClient> http,
                                 std::shared_ptr<IArmazemTexto> armazem)
    : QFrame(dono), Paleta(ObterPaleta()), Http(std::move(http)), armazem_(std::move(armazem)) {
    // Uses the member, since the parameter has been moved from. NovoCliente reads Config, so it
    // must exist from the start, although Carregar replaces it later.
    Config = std::make_unique<TConfigApp>(armazem_);
    ConstruirLayout();
    AplicarFonte(this);
    AplicarTema();
    // Sizes follow the font family that AplicarFonte gave the texts.
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->wordWrap()) l->adjustSize();
}

TQuadroCadastro::~TQuadroCadastro() = default;

void TQuadroCadastro::ConstruirLayout() {
    // The height ends where the status label does: 417 + 29 = 446.
    resize(710, 446);
    setFont(FontePx(13));

    LblTitulo = new QLabel(ParaQt("Cadastro do escritorio na plataforma"), this);
    LblTitulo->setFont(FontePx(21, true));
    LblTitulo->move(16, 16);
    LblTitulo->adjustSize();

    LblIdentidade = new QLabel(this);
    LblIdentidade->setFont(FontePx(13));
    LblIdentidade->setGeometry(16, 47, 680, 17);
    LblIdentidade->setWordWrap(true);

    // Each label sits 18 pixels above its edit, so the edit at y = 91 has its label at 73. The
    // loop also sets the named members, so lines that use one of them, such as EdUf, must come
    // after it.
    for (const TCampo& campo : Campos()) {
        auto* rotulo = new QLabel(ParaQt(campo.Legenda), this);
        rotulo->setFont(FontePx(11));
        rotulo->move(campo.Lugar.left(), campo.Lugar.top() - 18);
        rotulo->adjustSize();
        auto* edit = new QLineEdit(this);
        edit->setGeometry(campo.Lugar);
        this->*campo.Rotulo = rotulo;
        this->*campo.Edit = edit;
    }
    EdUf->setMaxLength(2);
    // setValidator does not take ownership; the edit as parent frees the validator.
    EdUf->setValidator(new TValidadorMaiusculas(EdUf));

    BtnSalvar = new QPushButton(ParaQt("Salvar cadastro"), this);
    BtnSalvar->setGeometry(546, 385, 150, 30);
    BtnSalvar->setDefault(true);
    connect(BtnSalvar, &QPushButton::clicked, this, &TQuadroCadastro::AoSalvar);

    LblEstado = new QLabel(this);
    LblEstado->setFont(FontePx(13));
    // Two lines at most fit below the button; longer platform messages wrap.
    LblEstado->setGeometry(16, 417, 680, 29);
    LblEstado->setWordWrap(true);
    LblEstado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Needs the labels that ConstruirLayout creates, so it runs after it.
void TQuadroCadastro::AplicarTema() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Paleta.Fundo);
    setPalette(p);
    setAutoFillBackground(true);
    PintarTexto(this, Paleta.Texto);
    PintarTexto(LblTitulo, Paleta.Texto);
    PintarTexto(LblEstado, Paleta.Texto);
    PintarTexto(LblIdentidade, Paleta.TextoSecundario);
    for (const TCampo& campo : Campos()) PintarTexto(this->*campo.Rotulo, Paleta.TextoSecundario);
}

// With erro true the text takes the error colour, which also marks a profile that was saved but is
// still incomplete.
void TQuadroCadastro::MostrarEstado(const std::string& texto, bool erro) {
    LblEstado->setText(ParaQt(texto));
    PintarTexto(LblEstado, erro ? Paleta.Erro : Paleta.Sucesso);
    // Painted before the request that usually follows blocks the window.
    QCoreApplication::processEvents();
}

// A new client for each request, so it carries the server and key of the Config in place at that
// moment. Callers declare it before the service built on it, so it is destroyed after that
// service.
std::unique_ptr<TClienteApi> TQuadroCadastro::NovoCliente() {
    return std::make_unique<TClienteApi>(Http, Config->Servidor(), Config->ChaveApi(), VersaoPrograma);
}

void TQuadroCadastro::Carregar() {
    // The settings are read afresh: a sign-in in the settings window writes
    // the server and the key after this frame first read them.
    Config = std::make_unique<TConfigApp>(armazem_);
    // Without a configured platform no request is made. This exit and the failed read below both
    // disable saving, and only a successful read enables it again, so a later call can recover
    // from either.
    if (!Config->PlataformaConfigurada()) {
        MostrarEstado(kNaoConfigurada, true);
        BtnSalvar->setEnabled(false);
        return;
    }
    const std::unique_ptr<TClienteApi> cliente = NovoCliente();
    TServicoPerfil servico(*cliente);
    try {
        // Lives until the end of the try block, so it is gone before a catch shows its message.
        const TCursorOcupado ocupado;
        Cadastro = servico.Obter();
    } catch (const EErroApi& e) {
        BtnSalvar->setEnabled(false);
        MostrarEstado(std::string("Nao foi possivel ler o cadastro agora: ") + e.what(), true);
        return;
    }
    MostrarCadastro();
    BtnSalvar->setEnabled(true);
}

void TQuadroCadastro::MostrarCadastro() {
    LblIdentidade->setText(
        ParaQt(Cadastro.Nome + "  \xC2\xB7  " + Cadastro.Documento + "  \xC2\xB7  " + Cadastro.Email));
    // Overwrites whatever was typed with the values in Cadastro.
    for (const TCampo& campo : Campos()) (this->*campo.Edit)->setText(ParaQt(Cadastro.*campo.Membro));
    if (Cadastro.Completo) {
        MostrarEstado("Cadastro completo.", false);
        return;
    }
    // The platform may find the profile incomplete for a field this frame
    // does not list; then there are no names to show.
    const std::string faltando = Cadastro.CamposFaltando();
    MostrarEstado(
        faltando.empty()
            ? "Cadastro incompleto: a nota fiscal do pedido de credito exige mais dados."
            : "Falta preencher: " + faltando + ". E o que a nota fiscal do pedido de credito exige.",
        true);
}

TCadastroEscritorio TQuadroCadastro::CadastroDigitado() const {
    // Starting from the loaded profile keeps the members that have no edit, such as Nome,
    // Documento and Email, as the platform gave them. The typed texts are copied as they stand,
    // without trimming.
    TCadastroEscritorio copia = Cadastro;
    for (const TCampo& campo : Campos()) copia.*campo.Membro = DeQt((this->*campo.Edit)->text());
    return copia;
}

// The client is created inside the try so that a failure in the settings is reported too. On any
// failure Cadastro and the edits stay as they were, and the user can correct and save again.
void TQuadroCadastro::AoSalvar() {
    const TCadastroEscritorio copia = CadastroDigitado();
    TCadastroEscritorio gravado;
    try {
        const std::unique_ptr<TClienteApi> cliente = NovoCliente();
        TServicoPerfil servico(*cliente);
        const TCursorOcupado ocupado;
        gravado = servico.Gravar(copia);
    } catch (const EErroApi& e) {
        MostrarEstado(e.what(), true);
        // Only this handler has an error code, which can point to the field at fault.
        FocarCampo(e.Codigo);
        return;
    } catch (const std::exception& e) {
        // Any other failure (the connection, the settings) is told the same
        // way; the edits keep what was typed.
        MostrarEstado(e.what(), true);
        return;
    }
    // The edits are refilled from the reply, so they show what the platform stored.
    // MostrarCadastro also writes a status, which the messages below replace; called after them,
    // it would hide that the save succeeded.
    Cadastro = gravado;
    MostrarCadastro();
    const std::string faltando = Cadastro.CamposFaltando();
    if (Cadastro.Completo)
        MostrarEstado("Cadastro gravado na plataforma.", false);
    else if (faltando.empty())
        MostrarEstado("Gravado. O cadastro ainda esta incompleto na plataforma.", true);
    else
        MostrarEstado("Gravado. Falta preencher: " + faltando + ".", true);
}

// Maps a platform error code to its edit. For any other code the focus stays where it is and the
// message alone informs the user.
void TQuadroCadastro::FocarCampo(const std::string& codigo) {
    QLineEdit* alvo = nullptr;
    if (codigo == "uf")
        alvo = EdUf;
    else if (codigo == "cep")
        alvo = EdCep;
    else if (codigo == "responsavel_email")
        alvo = EdRespEmail;
    if (alvo) alvo->setFocus();
}

}  // namespace quenvar
