#!/usr/bin/env python3
"""Writes backup-exemplo.qnvb with Python's own AES-GCM, independently of the
program's writer, so that the program's reader is checked against a file it
did not make. Master key: the bytes 0 to 31."""
import hashlib
import struct
from pathlib import Path

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

chave_mestra = bytes(range(32))
chave_arquivo = bytes(range(0x40, 0x60))
nonce_chave = bytes.fromhex("a0a1a2a3a4a5a6a7a8a9aaab")
nonce_conteudo = bytes.fromhex("b0b1b2b3b4b5b6b7b8b9babb")
conteudo = "Declaração de teste — conteúdo do backup\n".encode()

cabecalho = (
    '{"app":"Quenvar","cpf":"12345678909","criado_em":"2025-04-10T09:30:00","exercicio":2025,'
    '"kid":"","recibo":"1234567890","sha256_conteudo":"%s","v":1}' % hashlib.sha256(conteudo).hexdigest()
).encode()

chave_cifrada = AESGCM(chave_mestra).encrypt(nonce_chave, chave_arquivo, cabecalho)  # 32 + tag 16
conteudo_cifrado = AESGCM(chave_arquivo).encrypt(nonce_conteudo, conteudo, cabecalho)  # C + tag 16

dados = b"QNVB" + bytes([1]) + struct.pack(">I", len(cabecalho)) + cabecalho
dados += nonce_chave + chave_cifrada + nonce_conteudo + conteudo_cifrado
Path(__file__).with_name("backup-exemplo.qnvb").write_bytes(dados)
