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
    <name>TranslationVC</name>
    <message>
        <source>多语言设置</source>
        <translation>Multilingual settings</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>错误!没有处理对象</source>
        <translation>Error! No task to process</translation>
    </message>
    <message>
        <source>翻译失败</source>
        <translation>Translation failed</translation>
    </message>
    <message>
        <source>服务器的回复缺少译文</source>
        <translation>the server&apos;s reply holds no translation</translation>
    </message>
    <message>
        <source>翻译成功</source>
        <translation>Translation succeeded</translation>
    </message>
    <message>
        <source>登录才能继续</source>
        <translation>Log in to continue</translation>
    </message>
    <message>
        <source>去登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TranslationVCClass</name>
    <message>
        <source>启动多语言字幕</source>
        <translation>Enable multilingual subtitles</translation>
    </message>
    <message>
        <source>字幕原语言:</source>
        <translation>Subtitle source language:</translation>
    </message>
    <message>
        <source>翻译目标语言</source>
        <translation>Translation target language</translation>
    </message>
    <message>
        <source>一键翻译</source>
        <translation>Translate</translation>
    </message>
</context>
<context>
    <name>UserModule</name>
    <message>
        <source>服务器的回复无法识别</source>
        <translation>The server&apos;s reply could not be read</translation>
    </message>
    <message>
        <source>email is Empty</source>
        <translation>email is Empty</translation>
    </message>
    <message>
        <source>email or password or mailcode is Empty</source>
        <translation>email or password or mailcode is Empty</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Request timed out</translation>
    </message>
    <message>
        <source>服务器没有返回登录凭据</source>
        <translation>The server returned no sign-in token</translation>
    </message>
</context>
</TS>
