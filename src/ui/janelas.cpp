#include "ui/janelas.hpp"

#include <QMdiSubWindow>

#include "atualizacao/fluxo.hpp"
#include "ui/atualizacao.hpp"
#include "ui/configuracoes.hpp"
#include "ui/contribuinte.hpp"
#include "ui/gestao.hpp"
#include "ui/principal.hpp"

namespace quenvar {

void LigarJanelas(TFormPrincipal& principal) {
    // A taxpayer window per choice in the list, also for a declarant whose
    // window is already open; it frees itself when closed.
    principal.AbrirFicha = [](TFormPrincipal* dono, const TCpf& cpf, const std::string& nome, int exercicio) {
        std::unique_ptr<TFormContribuinte> ficha =
            TFormContribuinte::Criar(dono, dono->Raiz, cpf, nome, exercicio);
        QMdiSubWindow* moldura = dono->Area->addSubWindow(ficha.release());
        moldura->setAttribute(Qt::WA_DeleteOnClose);
        moldura->showMaximized();
    };
    // At most one office-management window: the frame brings an open one
    // forward instead of calling this.
    principal.AbrirGestao = [](TFormPrincipal* dono) {
        TFormGestao* gestao = TFormGestao::Criar(dono, dono->Raiz);
        dono->Area->addSubWindow(gestao)->show();
    };
    principal.AbrirConfiguracoes = [](TFormPrincipal* dono) {
        // Freed afterwards, also when showing it raises.
        std::unique_ptr<TFormConfiguracoes> configuracoes = TFormConfiguracoes::Executar(dono, dono->Raiz);
        return configuracoes->exec() == QDialog::Accepted;
    };
    // The start-up's version bookkeeping and the automatic checks over the
    // frame's root, with the offer dialog parented to the frame.
    TFormPrincipal* janela = &principal;
    principal.ConferirVersao = [janela](const std::shared_ptr<ICripto>& cripto) {
        ConferirVersaoNaAbertura(cripto, AmbienteDoPrograma(janela->Raiz));
    };
    principal.VerificarAtualizacoes = [janela](QWidget* dono, const std::shared_ptr<ICripto>& cripto) {
        return VerificarAtualizacoes(dono, cripto, false, AmbienteDoPrograma(janela->Raiz));
    };
}

}  // namespace quenvar
