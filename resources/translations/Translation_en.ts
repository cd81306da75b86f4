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
<context>
    <name>My_video_subORC</name>
    <message>
        <source>PaddleOCR模型(光学识别)</source>
        <translation>PaddleOCR model (optical recognition)</translation>
    </message>
    <message>
        <source>未配置好</source>
        <translation>is not ready yet</translation>
    </message>
    <message>
        <source>配置完成重新添加文件</source>
        <translation>The configuration is complete and the files are added again</translation>
    </message>
    <message>
        <source>是否去配置</source>
        <translation>Whether to jump to the setting page for setting</translation>
    </message>
    <message>
        <source>去配置</source>
        <translation>to setting</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Whisper模型(声学识别)</source>
        <translation>Whisper(Acoustic identification)</translation>
    </message>
    <message>
        <source>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</source>
        <translation>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</translation>
    </message>
    <message>
        <source>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</source>
        <translation>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</translation>
    </message>
    <message>
        <source>The file cannot be changed while the task runs</source>
        <translation>The file cannot be changed while the task runs</translation>
    </message>
</context>
</TS>
