#!/usr/bin/python3
"""A pymodbus RTU slave for the tool's peer tests.

usage: pymodbus_slave.py [--sensor] LINK ADDRESS R0 R1 ...
Holds the registers R0, R1, ... (holding registers 0, 1, ...) at slave
ADDRESS. With --sensor it also answers station 250 from the same registers,
and takes a write of one register to 0x0A00, 0x0A02 or 0x0A04 into
register 2, 3 or 4, as the sensor keeps its offsets and baud rate.
socat links two ptys: pymodbus serves one, the other is at LINK for the
tool. Prints "ready LINK" once it serves; stops on SIGTERM.
"""
import asyncio
import logging
import os
import signal
import subprocess
import sys
import tempfile

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer
from pymodbus.transaction import ModbusRtuFramer


class SensorBlock(ModbusSequentialDataBlock):
    """Registers 0.. as read, with the sensor's write addresses mapped onto them."""

    WRITES = {0x0A00: 2, 0x0A02: 3, 0x0A04: 4}

    def validate(self, address, count=1):
        if count == 1 and address in self.WRITES:
            return True
        return super().validate(address, count)

    def getValues(self, address, count=1):
        return super().getValues(self.WRITES.get(address, address), count)

    def setValues(self, address, values):
        super().setValues(self.WRITES.get(address, address), values)


async def wait_for(path, proc, seconds=10.0):
    for _ in range(int(seconds / 0.02)):
        if os.path.exists(path):
            return True
        if proc.poll() is not None:
            return False
        await asyncio.sleep(0.02)
    return False


async def serve(link, address, registers, sensor):
    workdir = tempfile.mkdtemp(prefix="pymodbus-slave-")
    own_end = os.path.join(workdir, "slave")
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={own_end}",
                              f"pty,raw,echo=0,link={link}"])
    try:
        if not (await wait_for(own_end, socat) and await wait_for(link, socat)):
            print("error socat gave no ptys", flush=True)
            return 1
        # zero_mode: register 0 on the line is registers[0], as a sensor has it.
        block = (SensorBlock if sensor else ModbusSequentialDataBlock)(0, registers)
        store = ModbusSlaveContext(hr=block, zero_mode=True)
        slaves = {address: store, 250: store} if sensor else {address: store}
        context = ModbusServerContext(slaves=slaves, single=False)
        server = ModbusSerialServer(context, ModbusRtuFramer, port=own_end, baudrate=9600,
                                    bytesize=8, parity="N", stopbits=1,
                                    ignore_missing_slaves=True)
        await server.start()
        stop = asyncio.Event()
        asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
        print("ready", link, flush=True)
        await stop.wait()
        # Shutting down cancels the handler, which pymodbus logs as an error.
        logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
        await server.shutdown()
        return 0
    finally:
        socat.terminate()
        socat.wait()
        for path in (own_end, link):
            if os.path.islink(path):
                os.unlink(path)
        os.rmdir(workdir)


def main(argv):
    sensor = len(argv) > 1 and argv[1] == "--sensor"
    if sensor:
        argv = argv[:1] + argv[2:]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    return asyncio.run(serve(argv[1], int(argv[2]), [int(r) for r in argv[3:]], sensor))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
