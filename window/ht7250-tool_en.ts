<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>frmMain</name>
    <message>
        <source>HT7250K 温湿度传感器工具软件V14.11.13</source>
        <translation>HT7250K Temperature and Humidity Sensor Tool V14.11.13</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <comment>the line&apos;s rate, beside its list</comment>
        <translation>Baud</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Communication status</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>串口发送数据</source>
        <translation>Data sent</translation>
    </message>
    <message>
        <source>串口接收数据</source>
        <translation>Data received</translation>
    </message>
    <message>
        <source>成功接收/循环 计数</source>
        <translation>Received / Cycles</translation>
    </message>
    <message>
        <source>适用产品型号</source>
        <translation>Applicable models</translation>
    </message>
    <message>
        <source>HT7250J HT7250K</source>
        <translation>HT7250J HT7250K</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>MODBUS settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Func.</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Device address change</translation>
    </message>
    <message>
        <source>地址       </source>
        <translation>Address</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>HT72系列通过产品内部拔码开关修改地址</source>
        <translation>The HT72 series takes its address from the DIP switch inside</translation>
    </message>
    <message>
        <source>数据及参数查询</source>
        <translation>Data and parameters</translation>
    </message>
    <message>
        <source>温度值</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度值</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>温度误差校准</source>
        <translation>Temp. offset</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>值范围为：%1到%2</source>
        <translation>Range: %1 to %2</translation>
    </message>
    <message>
        <source>湿度误差校准</source>
        <translation>Humidity offset</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>值:%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>值范围为：1，2，4，8</source>
        <translation>Range: 1, 2, 4, 8</translation>
    </message>
    <message>
        <source>值范围为：4000-4095</source>
        <translation>Range: 4000-4095</translation>
    </message>
    <message>
        <source>DA输出最小值</source>
        <translation>Min. DA output</translation>
    </message>
    <message>
        <source>值范围为：750-9000</source>
        <translation>Range: 750-9000</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Read once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>green</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>yellow</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>red</translation>
    </message>
    <message>
        <source>串口波特率</source>
        <translation>Line baud rate</translation>
    </message>
    <message>
        <source>成功接收计数</source>
        <translation>Received count</translation>
    </message>
    <message>
        <source>循环计数</source>
        <translation>Cycle count</translation>
    </message>
    <message>
        <source>设备波特率</source>
        <translation>Sensor baud rate</translation>
    </message>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The old device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new device address you entered is not valid!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250</source>
        <translation>Please give a valid device address. Valid values are 1-250</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250!</source>
        <translation>Please give a valid device address. Valid values are 1-250!</translation>
    </message>
    <message>
        <source>此电脑上没有对应的串口设备</source>
        <translation>No serial device on this computer for this port</translation>
    </message>
    <message>
        <source>%1（设备不存在）</source>
        <translation>%1 (not present)</translation>
    </message>
    <message>
        <source>HT7250 传感器工具</source>
        <translation>HT7250 Sensor Tool</translation>
    </message>
    <message>
        <source>或</source>
        <comment>between the last two of the rates</comment>
        <translation> or </translation>
    </message>
    <message>
        <source>你输入的值有误，请输入0-9的数据，不能含字母！</source>
        <translation>The value you entered is wrong. Enter digits 0-9, no letters!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为%1到%2!</source>
        <translation>The value you entered is wrong. The valid range is %1 to %2!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为%1!</source>
        <translation>The value you entered is wrong. The valid values are %1!</translation>
    </message>
    <message>
        <source>你输入的值有误，超出了寄存器的范围0-65535!</source>
        <translation>The value you entered is wrong. It is outside the register&apos;s range 0-65535!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为100-60000!</source>
        <translation>The interval you entered is not valid. It should be a number from 100 to 60000!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为50-60000!</source>
        <translation>The interval you entered is not valid. It should be a number from 50 to 60000!</translation>
    </message>
    <message>
        <source>串口已打开或被占用！</source>
        <translation>The serial port is already open or in use!</translation>
    </message>
    <message>
        <source>出错提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The station address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The register count you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-8!</source>
        <translation>The register count you entered is not valid; it should be 1-8!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>Error opening the serial port. Is another program using it?</translation>
    </message>
</context>
</TS>
