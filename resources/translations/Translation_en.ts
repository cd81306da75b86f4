<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MyWhisperUtils</name>
    <message>
        <source>Whisper模型CPU+GPU(声学识别)</source>
        <translation>WhisperCPU+GPU(Acoustic identification)</translation>
    </message>
</context>
<context>
    <name>MyPPOCRUtils</name>
    <message>
        <source>PaddleOCR(光学识别)</source>
        <translation>PaddleOCR (Optical Identification)</translation>
    </message>
</context>
<context>
    <name>MyWinOCRUtils</name>
    <message>
        <source>QuorvinOCR.2(光学识别)</source>
        <translation>QuorvinOCR.2(optical identification)</translation>
    </message>
</context>
</TS>
