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
</context>
<context>
    <name>OcrModelCheck</name>
    <message>
        <source>%1: the model has no input or no output.</source>
        <translation>%1: the model has no input or no output.</translation>
    </message>
    <message>
        <source>%1: the model&apos;s input is not a tensor.</source>
        <translation>%1: the model&apos;s input is not a tensor.</translation>
    </message>
    <message>
        <source>%1: the model does not take a float image of three planes; its input is %2.</source>
        <translation>%1: the model does not take a float image of three planes; its input is %2.</translation>
    </message>
    <message>
        <source>%1: the model&apos;s output is not a tensor.</source>
        <translation>%1: the model&apos;s output is not a tensor.</translation>
    </message>
    <message>
        <source>%1: the model&apos;s output is not 32-bit float (element type %2).</source>
        <translation>%1: the model&apos;s output is not 32-bit float (element type %2).</translation>
    </message>
    <message>
        <source>%1: the model&apos;s output %2 has %3 dimensions where %4 are needed: is it the right model for this place?</source>
        <translation>%1: the model&apos;s output %2 has %3 dimensions where %4 are needed: is it the right model for this place?</translation>
    </message>
    <message>
        <source>%1 does not belong to the recognition model %2: the model reads %3 classes, the character list gives %4 (its %5 characters, the blank and the space).</source>
        <translation>%1 does not belong to the recognition model %2: the model reads %3 classes, the character list gives %4 (its %5 characters, the blank and the space).</translation>
    </message>
</context>
<context>
    <name>Whisper_bin_GPU_strategy</name>
    <message>
        <source>The model file is damaged: %1</source>
        <translation>The model file is damaged: %1</translation>
    </message>
</context>
</TS>
