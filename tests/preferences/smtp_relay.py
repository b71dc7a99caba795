#!/usr/bin/env python3
"""A mail relay for the tests on 127.0.0.1. By default aiosmtpd with STARTTLS and AUTH required and one
account; each message it takes is written to the output folder as <n>.eml (envelope lines, a blank line,
the content). With --plain it is a bare SMTP dialogue that offers AUTH without TLS and logs every byte it
receives to wire.log. It prints "ready" once listening and stops when its standard input closes."""
import argparse
import asyncio
import os
import ssl
import sys
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--out", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user", default="")
parser.add_argument("--password", default="")
parser.add_argument("--plain", action="store_true")
args = parser.parse_args()


def write_message(mail_from, rcpt_tos, content):
    count = len([n for n in os.listdir(args.out) if n.endswith(".eml")])
    path = os.path.join(args.out, f"{count}.eml")
    with open(path + ".part", "wb") as f:
        f.write(b"MAIL FROM:" + mail_from.encode() + b"\n")
        for rcpt in rcpt_tos:
            f.write(b"RCPT TO:" + rcpt.encode() + b"\n")
        f.write(b"\n" + content)
    os.rename(path + ".part", path)


def run_tls_relay():
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            write_message(envelope.mail_from, envelope.rcpt_tos, envelope.original_content or envelope.content)
            return "250 OK"

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        return AuthResult(success=ok)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    controller = Controller(Handler(), hostname="127.0.0.1", port=args.port, authenticator=authenticate,
                            auth_require_tls=True, require_starttls=True, tls_context=context)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


async def plain_session(reader, writer):
    log = open(os.path.join(args.out, "wire.log"), "ab")
    writer.write(b"220 relay ready\r\n")
    await writer.drain()
    while True:
        line = await reader.readline()
        if not line:
            break
        log.write(line)
        log.flush()
        verb = line.strip().upper()
        if verb.startswith(b"EHLO"):
            writer.write(b"250-relay\r\n250 AUTH PLAIN LOGIN\r\n")
        elif verb.startswith(b"QUIT"):
            writer.write(b"221 bye\r\n")
            await writer.drain()
            break
        elif verb.startswith(b"AUTH"):
            writer.write(b"235 accepted\r\n")
        else:
            writer.write(b"250 OK\r\n")
        await writer.drain()
    writer.close()
    log.close()


def run_plain_relay():
    loop = asyncio.new_event_loop()

    async def start():
        return await asyncio.start_server(plain_session, "127.0.0.1", args.port)

    loop.run_until_complete(start())
    threading.Thread(target=loop.run_forever, daemon=True).start()
    print("ready", flush=True)
    sys.stdin.read()


if args.plain:
    run_plain_relay()
else:
    run_tls_relay()
