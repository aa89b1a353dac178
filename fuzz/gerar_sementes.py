#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/.

The cryptographic seeds (backup files, keychains, key sets with tokens) are
made here with Python's own primitives, so the readers see files they did not
write; the index, declaration and receipt seeds are copied from a few files of
an office written by the generator:
    python3 fuzz/gerar_sementes.py [path of quenvar-gerador]
"""
import base64
import hashlib
import io
import json
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

CORPUS = Path(__file__).resolve().parent / "corpus"


def escrever(alvo, nome, dados):
    pasta = CORPUS / alvo
    pasta.mkdir(parents=True, exist_ok=True)
    if isinstance(dados, str):
        dados = dados.encode()
    (pasta / nome).write_bytes(dados)


def qnvb(conteudo, chave_mestra=bytes(range(32)), cabecalho_extra=None):
    cabecalho = {
        "app": "quenvar-desktop", "cpf": "12345678909", "criado_em": "2025-04-10T09:30:00",
        "exercicio": 2025, "kid": "", "recibo": "1234567890",
        "sha256_conteudo": hashlib.sha256(conteudo).hexdigest(), "v": 1,
    }
    cabecalho.update(cabecalho_extra or {})
    texto = json.dumps(cabecalho, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()
    chave_arquivo = bytes(range(0x40, 0x60))
    nonce_chave, nonce_conteudo = bytes(range(12)), bytes(range(12, 24))
    chave_cifrada = AESGCM(chave_mestra).encrypt(nonce_chave, chave_arquivo, texto)
    cifrado = AESGCM(chave_arquivo).encrypt(nonce_conteudo, conteudo, texto)
    return b"QNVB" + bytes([1]) + struct.pack(">I", len(texto)) + texto + nonce_chave + chave_cifrada \
        + nonce_conteudo + cifrado


def pacote(arquivos, manifesto_extra=None):
    manifesto = {"versao": 1, "cpf": "12345678909", "exercicio": 2025, "gerado_em": "2025-04-10T09:30:00",
                 "arquivos": [{"nome": n, "origem": "C:\\IRPF2025\\" + n, "tamanho": len(c),
                               "sha256": hashlib.sha256(c).hexdigest()} for n, c in arquivos]}
    manifesto.update(manifesto_extra or {})
    saida = io.BytesIO()
    with zipfile.ZipFile(saida, "w", zipfile.ZIP_DEFLATED) as z:
        for nome, conteudo in arquivos:
            z.writestr(nome, conteudo)
        z.writestr("manifest.json", json.dumps(manifesto, indent=2))
    return saida.getvalue()


def envelope(chave_mestra, segredo, iteracoes=2, sal=b"sal-do-envelope!"):
    k = PBKDF2HMAC(hashes.SHA256(), 32, sal, min(iteracoes, 2)).derive(segredo.encode())
    nonce = bytes(range(100, 112))
    cifrado = AESGCM(k).encrypt(nonce, chave_mestra, b"quenvar/mk/v1")
    return {"sal": sal.hex(), "nonce": nonce.hex(), "cifrado": cifrado[:32].hex(), "tag": cifrado[32:].hex(),
            "iteracoes": iteracoes}


def b64url(dados):
    return base64.urlsafe_b64encode(dados).rstrip(b"=").decode()


def inteiro(n):
    return b64url(n.to_bytes((n.bit_length() + 7) // 8, "big"))


def criptograficas():
    escrever("arquivo", "backup.qnvb", qnvb("Declaração de teste — conteúdo\n".encode()))
    escrever("arquivo", "backup-vazio.qnvb", qnvb(b""))
    escrever("arquivo", "backup-pacote.qnvb", qnvb(pacote([("12345678909-IRPF-A-2025-2024-ORIGI.xml", b"<classe/>")])))

    xml = "<?xml version='1.0' encoding='ISO-8859-1'?><classe/>".encode()
    escrever("pacote", "um-arquivo.zip", pacote([("12345678909-IRPF-A-2025-2024-ORIGI.xml", xml)]))
    escrever("pacote", "com-recibo.zip", pacote([("a.xml", xml), ("a.REC", b"RC1234567890"), ("vazio.bin", b"")]))
    escrever("pacote", "manifesto-sem-lista.zip", pacote([("a.xml", xml)], {"arquivos": {}}))

    mestra = bytes(range(200, 232))
    documento = {"versao": 1, "criado_em": "2025-04-10T09:30:00", "kdf": "PBKDF2-HMAC-SHA256",
                 "cifra": "AES-256-GCM", "senha": envelope(mestra, "senha"),
                 "recuperacao": envelope(mestra, "codigo")}
    escrever("chaveiro", "chaveiro.json", json.dumps(documento, indent=2))
    documento["senha"] = envelope(mestra, "senha", iteracoes=600000)
    escrever("chaveiro", "chaveiro-iteracoes-novas.json", json.dumps(documento, indent=2))
    escrever("chaveiro", "chaveiro-versao-nova.json", json.dumps({"versao": 2}))

    chave = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    publica = chave.public_key().public_numbers()
    jwks = json.dumps({"keys": [{"kid": "k1", "kty": "RSA", "alg": "RS256", "n": inteiro(publica.n),
                                 "e": inteiro(publica.e)}]})

    def token(cabecalho, corpo):
        entrada = b64url(json.dumps(cabecalho).encode()) + "." + b64url(json.dumps(corpo).encode())
        assinatura = chave.sign(entrada.encode(), padding.PKCS1v15(), hashes.SHA256())
        return entrada + "." + b64url(assinatura)

    corpo = {"versao": "0.3.0", "exp": 4102444800}
    escrever("jws", "valido", jwks + "\0" + token({"alg": "RS256", "kid": "k1"}, corpo))
    escrever("jws", "sem-kid", jwks + "\0" + token({"alg": "RS256"}, {"versao": "0.3.0"}))
    escrever("jws", "alg-none", jwks + "\0" + b64url(b'{"alg":"none"}') + "." + b64url(b"{}") + ".AA")


def textos():
    escrever("config", "completo.ini",
             "secao=chave\0[PGD]\r\nRaiz=C:\\Arquivos de Programas RFB\\\r\n\r\n[App]\r\nVersao=0.2.1\r\n"
             "Tema=claro\r\n\r\n[Plataforma]\r\nServidor=https://exemplo.test//\r\nChaveApi=abc\r\n"
             "Nome=Escritório Contábil\r\n\r\n[Cofre]\r\nNuvem=sim\r\n\r\n[Atualizacao]\r\nCanal=PREVIA\r\n"
             "Origem=Teste\r\n")
    escrever("config", "comentarios.ini", "app=versao\0; nota\n# outra\n[ app ]\n versao = 1.0 \n[App]\nVersao=2\n")


def rfb(gerador):
    with tempfile.TemporaryDirectory() as pasta:
        subprocess.run([gerador, "--destino", pasta, "--exercicios", "2025", "--declarantes", "10",
                        "--semente", "7"], check=True, stdout=subprocess.DEVNULL)
        raiz = Path(pasta)
        indices = sorted(raiz.rglob("iddeclaracoes.xml"))
        for i, indice in enumerate(indices[:2]):
            shutil.copyfile(indice, CORPUS / "indice" / f"indice-{i}.xml")
        xmls = sorted((p for p in raiz.rglob("*.xml") if p.name != "iddeclaracoes.xml" and p.stat().st_mode & 0o444),
                      key=lambda p: p.stat().st_size)
        # The smallest files of each kind, a few KB at most.
        escolhidos = [p for p in xmls if p.stat().st_size <= 8192][:3] + [xmls[-1]] if xmls else []
        for i, xml in enumerate(escolhidos):
            if xml.stat().st_size <= 16384:
                shutil.copyfile(xml, CORPUS / "declaracao" / f"declaracao-{i}.xml")
        for i, rec in enumerate(sorted(raiz.rglob("*.REC"))[:3]):
            shutil.copyfile(rec, CORPUS / "recibo" / f"recibo-{i}.REC")


def main():
    for alvo in ("indice", "declaracao", "recibo"):
        (CORPUS / alvo).mkdir(parents=True, exist_ok=True)
    criptograficas()
    textos()
    if len(sys.argv) > 1:
        rfb(sys.argv[1])


if __name__ == "__main__":
    main()
