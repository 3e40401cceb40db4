#!/usr/bin/python3
"""A pymodbus RTU master for the simulator's peer test.

usage: pymodbus_master.py PORT SLAVE COMMAND...
COMMAND is read:START:COUNT, write:REGISTER:VALUE or rate:BAUD (reopen the
port at that rate; it starts at 9600). Prints one line per command: "read
V1 V2 ...", "write REGISTER VALUE", "rate BAUD", "exception CODE" or "error
TEXT"; exits 0 when every command got a reply.
"""
import sys

from pymodbus.client import ModbusSerialClient
from pymodbus.pdu import ExceptionResponse


def open_port(port, baud):
    client = ModbusSerialClient(port=port, baudrate=baud, bytesize=8, parity="N",
                                stopbits=1, timeout=1, retries=0)
    return client if client.connect() else None


def main(argv):
    port, slave, commands = argv[1], int(argv[2]), argv[3:]
    client = open_port(port, 9600)
    if not client:
        print("error cannot open", port)
        return 1
    ok = True
    for command in commands:
        kind, a, *b = command.split(":")
        if kind == "rate":
            client.close()
            client = open_port(port, int(a))
            if not client:
                print("error cannot reopen", port)
                return 1
            print("rate", a)
            continue
        b = b[0]
        if kind == "read":
            reply = client.read_holding_registers(int(a), int(b), slave=slave)
        else:
            reply = client.write_register(int(a), int(b), slave=slave)
        if isinstance(reply, ExceptionResponse):
            print("exception", reply.exception_code)
        elif reply.isError():
            print("error", reply)
            ok = False
        elif kind == "read":
            print("read", *reply.registers)
        else:
            print("write", reply.address, reply.value)
    client.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
